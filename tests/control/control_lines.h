#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

// Control lines as a phone writes them, without their line feed unless said.

inline QByteArray idle(const char* device)
{
    return QByteArray::fromStdString(
        nlohmann::json{{"version", 1}, {"device", device}, {"type", "idle"}}.dump());
}

// A valid target line; `extra` holds members (JSON text without braces) that
// replace the defaults, such as R"("port":0)".
inline QByteArray target(const char* device, const char* extra = "")
{
    nlohmann::json message = {
        {"version", 1},
        {"device", device},
        {"type", "target"},
        {"name", "Músicas"},
        {"port", 8080},
        {"route", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
        {"session", "11111111-2222-3333-4444-555555555555"},
        {"maxBytes", 1 << 20},
        {"extensions", ".mp3,.wav"},
    };
    // The parsed patch must outlive the loop: items() only borrows it.
    const nlohmann::json patch = nlohmann::json::parse('{' + std::string(extra) + '}');
    for (const auto& [key, value] : patch.items())
        message[key] = value;
    return QByteArray::fromStdString(message.dump());
}

// A line with the given members, raw, ended by its line feed.
inline QByteArray message(const char* members)
{
    return QByteArray("{").append(members).append("}\n");
}

// `line` padded with trailing JSON white space to exactly `size` bytes.
inline QByteArray padded(const QByteArray& line, qsizetype size)
{
    return QByteArray(line).append(QByteArray(size - line.size(), ' '));
}
