/*
 * Reads one key of a parsed JSON value as text or as a 64-bit integer, a wrong type giving the
 * same empty result as an absent key.
 */
#include "json_fields.h"

#include <limits>

namespace {

// The pointer leads into `object`, so it must not outlive it. find() on a value that is not an
// object also gives end().
const nlohmann::json* lookup(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<QString> jsonText(const nlohmann::json& object, const char* key)
{
    const auto* value = lookup(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<qint64> jsonInteger(const nlohmann::json& object, const char* key)
{
    const auto* value = lookup(object, key);
    if (!value)
        return std::nullopt;
    // Tested first because is_number_integer() is true for unsigned values too:
    // 9223372036854775808 would there turn negative.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}
