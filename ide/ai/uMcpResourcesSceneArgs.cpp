// How the scene and game tools read a value of their arguments. Every range
// is checked on the double, so no number of any size reaches a conversion.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/model/uSceneTypes.h"

#include <algorithm>
#include <cmath>

// A missing key, a JSON null and arguments that are not an object all give nullptr, so callers
// have one test for "not given". The pointer leads into arguments and holds only while that value
// lives unchanged.
const McpJson* GivenArg(const McpJson& arguments, const char* key) {
    if (!arguments.is_object()) return nullptr;
    const auto it = arguments.find(key);
    return it == arguments.end() || it->is_null() ? nullptr : &*it;
}

// A string counts when TryParseNumber can read it. On failure number may already be overwritten,
// so the result must be tested before number is used.
bool NumberArg(const McpJson& value, const QString& key, double& number, QString& error) {
    if (value.is_number()) {
        number = value.get<double>();
        if (std::isfinite(number)) return true;
    } else if (value.is_string() &&
               uSceneTypes::TryParseNumber(QString::fromStdString(value.get<std::string>()), number) &&
               std::isfinite(number)) {
        return true;
    }
    error = key + " must be a number.";
    return false;
}

bool BoundedNumberArg(const McpJson& value, const QString& key, const QString& meaning, double& number,
                      QString& error) {
    if (!NumberArg(value, key, number, error)) return false;
    if (std::fabs(number) <= kMaxScenePosition) return true;
    // %1 stands twice in the text and one arg call fills both places. The key is joined on outside
    // the pattern, so a percent sign in it is not taken for a marker.
    error = key + QString(" must be between -%1 and %1: %2.").arg(kMaxScenePosition, 0, 'f', 0).arg(meaning);
    return false;
}

bool PositionArg(const McpJson& value, const QString& key, double& number, QString& error) {
    return BoundedNumberArg(value, key, "a position in pixels of the room", number, error);
}

// Text passes in any letter case and with spaces around it, such as " True ". The numbers 0 and 1
// are refused, and flag keeps its value on failure.
bool LooseBoolArg(const McpJson& value, const QString& key, bool& flag, QString& error) {
    if (value.is_boolean()) {
        flag = value.get<bool>();
        return true;
    }
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (t.compare("true", Qt::CaseInsensitive) == 0 || t.compare("false", Qt::CaseInsensitive) == 0) {
            flag = t.compare("true", Qt::CaseInsensitive) == 0;
            return true;
        }
    }
    error = key + " must be true or false.";
    return false;
}

// Unlike LooseBoolArg, this refuses the string "true".
bool StrictBoolArg(const McpJson& value, const QString& key, bool& flag, QString& error) {
    if (value.is_boolean()) {
        flag = value.get<bool>();
        return true;
    }
    error = key + " must be true or false.";
    return false;
}

bool ScalarText(const McpJson& value, QString& text) {
    if (value.is_string()) text = QString::fromStdString(value.get<std::string>());
    else if (value.is_boolean()) text = value.get<bool>() ? "true" : "false";
    else if (value.is_number()) text = NumberText(value.get<double>());
    else return false;
    return true;
}

// Both bounds are inclusive. 3.0 passes, while 3.5 fails because trunc gives 3, and the string "3"
// fails as it is no JSON number.
bool WholeInRange(const McpJson& value, double low, double high, std::int64_t& number) {
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || d < low || d > high) return false;
    // A caller that takes any whole number (its own range check comes later)
    // gets one that fits.
    number = static_cast<std::int64_t>(std::clamp(d, -9.0e18, 9.0e18));
    return true;
}

std::int64_t RoundEven(double value) {
    const double r = std::nearbyint(value);
    // Only NaN differs from itself. It would pass through clamp unchanged and has no defined
    // conversion to an integer, while an infinity is clamped to 9.0e18 or -9.0e18.
    if (!(r == r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -9.0e18, 9.0e18));
}
