#pragma once

// What a result line reports of its file, for the mark and the words beside
// it: the phone took it; it did not arrive (or the line is about no file
// at all); or every byte went out and the user stopped waiting for the
// phone's reply, so the phone may well have it.
enum class LineMark { Sent, NotSent, Unconfirmed };
