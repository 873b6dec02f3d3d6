// What an editor showed of one key when it read it, so that its save writes
// back only the values the user changed there. Both programs edit the same
// store: a value the other one set while this editor was open must survive a
// save that did not touch it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "settings/schema.h"

namespace settings {

class TShownValues {
 public:
  // The editor shows value as shown (read from the store, or a default for
  // an absent value).
  template <class T>
  void Remember(TValue<T> value, const T& shown) {
    shown_[value.name] = Encode(shown);
  }
  // Whether the editor showed value as shown.
  template <class T>
  bool Shows(TValue<T> value, const T& shown) const {
    const auto it = shown_.find(value.name);
    return it != shown_.end() && it->second == Encode(shown);
  }
  // The editor could not show the stored value (it is no number, or of the
  // wrong type): what it shows instead is written at the next save.
  void Forget(const char* name) { shown_.erase(name); }
  // Nothing was read (a list that did not exist yet): the next save writes
  // every value.
  void Clear() { shown_.clear(); }

  // The save of one value, on the key open in reg: writes now unless it is
  // what the editor showed and the key still holds the value. A value the
  // key lacks is always written, so a saved key is complete. Afterwards now
  // counts as shown. True when it wrote.
  template <class T>
  bool Save(TRegistry& reg, TValue<T> value, const T& now) {
    const auto it = shown_.find(value.name);
    if (it != shown_.end() && it->second == Encode(now) && reg.ValueExists(value.name)) return false;
    Write(reg, value, now);
    shown_[value.name] = Encode(now);
    return true;
  }

 private:
  static std::string Encode(const std::string& text) { return "t" + text; }
  static std::string Encode(bool flag) { return flag ? "f1" : "f0"; }
  static std::string Encode(int number) { return "n" + std::to_string(number); }

  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::map<std::string, std::string, NoCase> shown_;
};

// What the options dialog shows of the Options key, remembered as shown.
void RememberOptions(TShownValues& shown, const TEditedOptions& options);
// The dialog's Save of the Options key: opens it (creating it) and writes
// those of the thirteen values that the user changed or that the key lacks.
// With a desktop keyring the two passwords go there instead
// (settings/passwords.h) when changed or still awaiting their move.
void SaveOptions(TRegistry& reg, const TEditedOptions& options, TShownValues& shown);

// Likewise for the ten values of a list key; the list's name is not a value.
void RememberListSettings(TShownValues& shown, const TListSettings& list);
void SaveListSettings(TRegistry& reg, const TListSettings& list, TShownValues& shown);
// Likewise for the five safety values of the list key open in reg, except
// that one the key lacks is written only when it is not its default: a
// list saved without touching them stays as it was before they existed.
void RememberListSafety(TShownValues& shown, const TListSafety& safety);
void SaveListSafety(TRegistry& reg, const TListSafety& safety, TShownValues& shown);
// Likewise for the three pacing values.
void RememberListPacing(TShownValues& shown, const TListPacing& pacing);
void SaveListPacing(TRegistry& reg, const TListPacing& pacing, TShownValues& shown);

}  // namespace settings
