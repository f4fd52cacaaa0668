#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the figures line, written the Brazilian way: powers of 1024
// labelled B, KB, MB and GB, a decimal comma, one decimal place below 10.

// "512 B", "1,2 GB", "85 MB". Whole bytes carry no decimals.
QString sizeText(qint64 bytes);

// `bytesPerSecond` as a size per second: "85 MB/s".
QString speedText(double bytesPerSecond);

// "30 s", "2 min", "1 h 20 min", "2 h": whole seconds below a minute,
// minutes below an hour, then hours and minutes.
QString durationText(double seconds);

// "cerca de 30 s restantes" (singular when exactly one unit is left).
QString timeLeftText(double seconds);
