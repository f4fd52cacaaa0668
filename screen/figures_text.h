#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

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

// The line under a batch's file figures: "Lote: 2 de 5 arquivos · 1,6 GB de
// 7,2 GB · cerca de 2 min restantes", file `index` (1-based) of `total`,
// bytes of the whole batch. No time part while no time left is known or
// once every byte is out. Empty for a batch of one file, whose own figures
// say it all.
QString batchLineText(qint64 index, qint64 total, qint64 bytesDone, qint64 bytesTotal,
                      std::optional<double> secondsLeft);
