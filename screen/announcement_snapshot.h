#pragma once

#include <QString>
#include <optional>

// What the announcement shows at one moment: the computer's name, whether
// the network has it, and the start-up failure that replaces the status.
struct AnnouncementSnapshot {
    QString name;
    bool announced = false;
    std::optional<QString> error;
};
