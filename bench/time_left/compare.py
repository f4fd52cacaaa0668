"""Compares what the sender showed with what the receiver had read, at each
moment of the sender's log (see time_left_driver and receiver.py).

    compare.py SHOWN_LOG RECEIVER_LOG LENGTH PAYLOAD_BYTES_PER_SECOND
"""
import bisect
import sys

shown_path, received_path = sys.argv[1], sys.argv[2]
length, rate = int(sys.argv[3]), float(sys.argv[4])
received = [tuple(map(float, line.split())) for line in open(received_path)]
times = [t for t, _ in received]


def read_at(t):
    i = bisect.bisect_right(times, t) - 1
    return received[i][1] if i >= 0 else 0


reports, lefts = [], []
for line in open(shown_path):
    kind, t, value = line.split()
    (reports if kind == "p" else lefts).append((float(t), float(value)))
start = received[0][0]
bound = 512 * 1024 + rate / 2
lead = max(((n - read_at(t)), t) for t, n in reports)
lag = max(((read_at(t) - n), t) for t, n in reports)
# The count between reports is the last one; check it also just before each.
held = [0.0] + [t for t, _ in reports]
worst_lag_between = max(read_at(b - 1e-6) - (reports[i - 1][1] if i else 0)
                        for i, b in enumerate(t for t, _ in reports))
lag = max(lag, (worst_lag_between, 0))
# The longest stand-still of the shown count while the receiver got bytes.
still, last_change, last_value = 0.0, start, 0
for t, n in reports + [(received[-1][0], length)]:
    if n != last_value:
        if read_at(t) > read_at(last_change):
            still = max(still, t - last_change)
        last_change, last_value = t, n
hundred = next((t for t, n in reports if n >= length), None)
all_in = next((t for t, n in received if n >= length), None)
errors = []
for t, left in lefts:
    truth = (length - read_at(t)) / rate
    if t - start >= 3 and truth > 0.5:
        errors.append(((left - truth) / truth * 100, t - start, left, truth))
print(f"receiver-side: bound {bound / 1024:.0f} KiB; largest lead {lead[0] / 1024:.0f} KiB "
      f"(at {lead[1] - start:.1f} s), largest lag {lag[0] / 1024:.0f} KiB; "
      f"{len(reports)} reports; longest stand-still while bytes moved {still:.2f} s")
if hundred and all_in:
    print(f"100 % shown {hundred - all_in:+.2f} s after the receiver had the whole body")
if errors:
    worst = max(errors, key=lambda e: abs(e[0]))
    print(f"time left from 3 s on ({len(errors)} readings): worst {worst[0]:+.1f} % at "
          f"{worst[1]:.1f} s (shown {worst[2]:.1f} s, receiver's remaining/rate {worst[3]:.1f} s)")
    for e in errors[:12]:
        print(f"  {e[1]:5.1f} s  shown {e[2]:7.1f}  truth {e[3]:7.1f}  {e[0]:+6.1f} %")
