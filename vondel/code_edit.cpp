#include "vondel/code_edit.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

namespace {

struct Item {
  std::string text;
  std::string unit;  // empty: not a parameter the dialog composes (kept as it stands)
};

struct ParsedList {
  std::vector<Item> items;
  std::string data;  // from "D=" or "d=" to the end; empty when the list has none
  bool hasData = false;
};

bool StartsData(const std::string& list, size_t at) {
  return list.size() - at >= 2 && (list[at] == 'D' || list[at] == 'd') && list[at + 1] == '=';
}

std::string KeyOf(const std::string& item) {
  const size_t eq = item.find('=');
  return eq == std::string::npos ? std::string() : item.substr(0, eq);
}

// The keys the compact key stands for, and the compact key itself.
bool InCompactGroup(const std::string& key) {
  static const char* const kGroup[] = {"Z", "P", "A", "RA", "ADS", "ADB", "R"};
  for (const char* k : kGroup) {
    if (key == k) return true;
  }
  return false;
}

ParsedList Parse(const std::string& list) {
  ParsedList parsed;
  if (list.empty()) return parsed;
  size_t at = 0;
  for (;;) {
    if (StartsData(list, at)) {
      parsed.data = list.substr(at);
      parsed.hasData = true;
      break;
    }
    const size_t comma = list.find(',', at);
    parsed.items.push_back({list.substr(at, comma == std::string::npos ? std::string::npos : comma - at), ""});
    if (comma == std::string::npos) break;
    at = comma + 1;
    if (at == list.size()) {  // a trailing comma: an empty last item
      parsed.items.push_back({"", ""});
      break;
    }
  }
  return parsed;
}

void AssignUnits(ParsedList& list, bool compact) {
  for (Item& item : list.items) {
    const std::string key = KeyOf(item.text);
    item.unit = compact && InCompactGroup(key) ? "Z" : key;
  }
}

bool HasKey(const ParsedList& list, const char* key) {
  return std::any_of(list.items.begin(), list.items.end(),
                     [&](const Item& item) { return KeyOf(item.text) == key; });
}

std::vector<std::string> TextsOf(const ParsedList& list, const std::string& unit) {
  std::vector<std::string> texts;
  for (const Item& item : list.items) {
    if (item.unit == unit) texts.push_back(item.text);
  }
  return texts;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The width and height fields show a measure's number only: its unit (or whatever else follows
// the number) is the stored item's and stays behind the new number. A decimal number is one
// number: the new one replaces its fraction too.
std::string WithStoredUnit(const std::string& stored, const std::string& composed) {
  const size_t eq = stored.find('=');
  size_t end = eq + 1;
  if (end < stored.size() && (stored[end] == '+' || stored[end] == '-')) ++end;
  while (end < stored.size() && IsDigit(stored[end])) ++end;
  if (end + 1 < stored.size() && stored[end] == '.' && IsDigit(stored[end + 1])) {
    ++end;
    while (end < stored.size() && IsDigit(stored[end])) ++end;
  }
  if (end == stored.size()) return composed;
  return composed + stored.substr(end);
}

}  // namespace

std::string KeywordPart(const std::string& list) {
  size_t at = 0;
  for (;;) {
    if (StartsData(list, at)) return list.substr(0, at);
    const size_t comma = list.find(',', at);
    if (comma == std::string::npos) return list;
    at = comma + 1;
  }
}

std::string EditParameterList(const std::string& base, const std::string& shown, const std::string& current) {
  ParsedList b = Parse(base), s = Parse(shown), c = Parse(current);
  // Where the compact key occurs, it and the six keys it stands for are one parameter: written
  // apart, an older item of the group could override the new one.
  const bool compact = HasKey(b, "Z") || HasKey(s, "Z") || HasKey(c, "Z");
  AssignUnits(b, compact);
  AssignUnits(s, compact);
  AssignUnits(c, compact);

  // The parameters the user changed, with the items the dialog composes for them now.
  std::map<std::string, std::vector<std::string>> changed;
  for (const ParsedList* list : {&s, &c}) {
    for (const Item& item : list->items) {
      if (item.unit.empty() || changed.count(item.unit)) continue;
      std::vector<std::string> now = TextsOf(c, item.unit);
      if (TextsOf(s, item.unit) != now) changed.emplace(item.unit, std::move(now));
    }
  }

  std::vector<Item> out;
  std::map<std::string, bool> written;
  for (const Item& item : b.items) {
    auto edit = changed.find(item.unit);
    if (item.unit.empty() || edit == changed.end()) {
      out.push_back(item);
    } else if (!written[item.unit]) {
      written[item.unit] = true;
      const bool measure = (item.unit == "B" || item.unit == "H") && edit->second.size() == 1;
      for (const std::string& text : edit->second) {
        out.push_back({measure ? WithStoredUnit(item.text, text) : text, item.unit});
      }
    }
  }
  // Changed parameters the stored list did not hold go after the nearest parameter that
  // precedes them in the dialog's order and stands in the list.
  for (size_t i = 0; i < c.items.size(); ++i) {
    const std::string& unit = c.items[i].unit;
    auto edit = changed.find(unit);
    if (unit.empty() || edit == changed.end() || written[unit]) continue;
    written[unit] = true;
    size_t place = 0;
    for (size_t j = i; j-- > 0 && place == 0;) {
      for (size_t k = out.size(); k-- > 0;) {
        if (out[k].unit == c.items[j].unit) {
          place = k + 1;
          break;
        }
      }
    }
    for (const std::string& text : edit->second) out.insert(out.begin() + static_cast<std::ptrdiff_t>(place++), {text, unit});
  }

  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += ',';
    result += out[i].text;
  }
  if (b.hasData) {
    if (!out.empty()) result += ',';
    result += b.data;
  }
  return result;
}
