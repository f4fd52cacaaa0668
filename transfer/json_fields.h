#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Reading control-message fields. A missing key reads as no value.

// The text under `key`, or none when it is missing or not a JSON string.
std::optional<QString> jsonText(const nlohmann::json& object, const char* key);

// The integer under `key`, or none. Only a number written without fraction
// or exponent counts; nlohmann keeps those apart from reals. A literal above
// INT64_MAX arrives as an unsigned or a real and is no integer here.
std::optional<qint64> jsonInteger(const nlohmann::json& object, const char* key);
