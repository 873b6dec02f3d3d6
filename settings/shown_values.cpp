/*
 * Decides, value by value, which edited settings a save must write, using the record of what the
 * editor showed. The Remember functions record the values as displayed, and the Save functions
 * pass each value to TShownValues::Save. That call skips a value the user left alone and the key
 * still holds. Password values in keyring mode and the defaults rule for safety and pacing values
 * change this choice.
 */
#include "settings/shown_values.h"

#include <string>
#include <vector>

#include <strings.h>

#include <type_traits>

#include "settings/passwords.h"

namespace settings {

// Value names match without regard to case, in the store and here.
bool TShownValues::NoCase::operator()(const std::string& a, const std::string& b) const {
  // strcasecmp makes names that differ only in case the same map key.
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

void RememberOptions(TShownValues& shown, const TEditedOptions& options) {
  ForEachEditedOption(options, [&](auto value, const auto& data) { shown.Remember(value, data); });
}

void SaveOptions(TRegistry& reg, const TEditedOptions& options, TShownValues& shown) {
  reg.OpenKey(kOptionsKey, true);
  const bool keyring = WherePasswordsLive() == PasswordPlace::Keyring;
  ForEachEditedOption(options, [&](auto value, const auto& data) {
    // Only string values can be passwords, and the if constexpr keeps IsPassword from being
    // compiled for bool or int values.
    if constexpr (std::is_same_v<std::decay_t<decltype(data)>, std::string>) {
      if (keyring && IsPassword(value)) {
        // Passwords in keyring mode bypass shown.Save and are rewritten only when changed or still
        // waiting to be moved. They are remembered either way, so the next save compares against
        // this value.
        if (!shown.Shows(value, data) || PasswordAwaitsMove(reg, value)) WritePassword(reg, value, data);
        shown.Remember(value, data);
        return;
      }
    }
    shown.Save(reg, value, data);
  });
}

void RememberListSettings(TShownValues& shown, const TListSettings& list) {
  ForEachListValue(list, [&](auto value, const auto& data) { shown.Remember(value, data); });
}

void SaveListSettings(TRegistry& reg, const TListSettings& list, TShownValues& shown) {
  reg.OpenKey(ListKey(list.name), true);
  ForEachListValue(list, [&](auto value, const auto& data) { shown.Save(reg, value, data); });
}

void RememberListSafety(TShownValues& shown, const TListSafety& safety) {
  ForEachListSafetyValue(safety, [&](auto value, const auto& data) { shown.Remember(value, data); });
}

namespace {
std::string Text(bool flag) { return flag ? "1" : "0"; }
std::string Text(int number) { return std::to_string(number); }

// Writes a value the key lacks only when it differs from its default, so a
// list saved without touching these keeps lacking them.
template <class T, class ForEach>
void SaveUnlessDefault(TRegistry& reg, const T& values, TShownValues& shown, ForEach for_each) {
  // The defaults in the order the values come, to tell which differ.
  std::vector<std::string> defaults;
  // A value-initialized T supplies the defaults; Text has overloads only for bool and int, so
  // every value visited must be one of these.
  for_each(T{}, [&](auto, const auto& data) { defaults.push_back(Text(data)); });
  size_t i = 0;
  for_each(values, [&](auto value, const auto& data) {
    // defaults is indexed by visit order, so both passes must visit the values in the same order.
    // A value equal to its default that the key lacks is skipped, and a value the key holds still
    // goes through shown.Save.
    if (Text(data) != defaults[i++] || reg.ValueExists(value.name)) shown.Save(reg, value, data);
  });
}
}  // namespace

void SaveListSafety(TRegistry& reg, const TListSafety& safety, TShownValues& shown) {
  // The lambda adapts ForEachListSafetyValue to the for_each form that SaveUnlessDefault calls
  // twice.
  SaveUnlessDefault(reg, safety, shown, [](const TListSafety& s, auto&& put) { ForEachListSafetyValue(s, put); });
}

void RememberListPacing(TShownValues& shown, const TListPacing& pacing) {
  ForEachListPacingValue(pacing, [&](auto value, const auto& data) { shown.Remember(value, data); });
}

void SaveListPacing(TRegistry& reg, const TListPacing& pacing, TShownValues& shown) {
  SaveUnlessDefault(reg, pacing, shown, [](const TListPacing& p, auto&& put) { ForEachListPacingValue(p, put); });
}

}  // namespace settings
