/*
 * Turns the lines of a small report program into table changes and output lines. RunProgram cuts
 * the lines into statements with Parse, has Check vet the executable ones and sorts them into a
 * start and an end block; nothing is executed until the whole text has passed. A Run then executes
 * the blocks on its own copy of the tables, which can replace the system's tables only if the
 * start block ran without failure. Its forms share state: a device type is collected between
 * DT_BEGIN and DT_END, and the print control and link forms accept only the type last chosen with
 * DT_SELECT.
 */
#include "sapsim/sim_program.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstddef>
#include <ctime>
#include <map>

namespace sapsim {
namespace {

// The flag keeps quoted text apart from a bare word with the same letters, so that a quoted WRITE
// is never taken for the keyword. Parse upper-cases words and leaves literals as written.
struct Token {
  bool literal = false;
  std::string text;
};

struct Statement {
  // Counted from 1 and taken from the first token; messages from Check name this line even if the
  // statement runs over several.
  int line = 0;
  std::vector<Token> tokens;
  // The word must be passed in upper case, because Parse stores words that way and the comparison
  // is exact.
  bool Is(const char* word) const { return !tokens.empty() && !tokens[0].literal && tokens[0].text == word; }
};

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for a negative value, which a plain char above 127 can
  // have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LineError(const char* what, int line) {
  // Room for 50 characters and the terminating zero, the limit ProgramResult gives for its
  // message; snprintf cuts a longer text.
  char text[51];
  std::snprintf(text, sizeof text, "%s in line %d", what, line);
  return text;
}

// Splits the lines into statements; false with the error message when a literal or statement
// is left open.
bool Parse(const std::vector<std::string>& lines, std::vector<Statement>& statements, std::string& error) {
  // Lives outside the line loop so that a statement can go on over several lines. The word buffer
  // is per line, so a line end also ends a word.
  Statement current;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int number = static_cast<int>(n) + 1;
    if (!line.empty() && line[0] == '*') continue;  // comment line
    std::string word;
    auto endWord = [&] {
      if (word.empty()) return;
      if (current.tokens.empty()) current.line = number;
      current.tokens.push_back(Token{false, Upper(word)});
      word.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // Reached only outside literals and comments. A control character between quotes gets past
      // this test and is left to Printable in the forms that call it.
      if (static_cast<unsigned char>(c) < ' ') {
        error = LineError("Control character", number);
        return false;
      }
      if (c == '\'') {
        endWord();
        std::string literal;
        size_t j = i + 1;
        bool closed = false;
        // A doubled quote stands for one quote character: 'It''s' yields It's. The scan stops at
        // the end of the line, so a long value needs "&" to continue.
        for (; j < line.size(); ++j) {
          if (line[j] != '\'') {
            literal += line[j];
          } else if (j + 1 < line.size() && line[j + 1] == '\'') {
            literal += '\'';
            ++j;
          } else {
            closed = true;
            break;
          }
        }
        if (!closed) {
          error = LineError("Literal not closed", number);
          return false;
        }
        if (current.tokens.empty()) current.line = number;
        // "'a' & 'b'" is one literal: long values go on over several lines this way.
        const size_t n = current.tokens.size();
        // With the tokens 'a' and & stored and 'b' just read, the & is dropped and b is appended,
        // leaving the single token 'ab'. As that is a literal again, a further & 'c' makes it
        // 'abc'. Check counts arguments by tokens, so the joining has to be done here.
        const bool joined = n >= 2 && !current.tokens[n - 1].literal && current.tokens[n - 1].text == "&" &&
                            current.tokens[n - 2].literal;
        if (joined) {
          current.tokens.pop_back();
          current.tokens.back().text += literal;
        } else {
          current.tokens.push_back(Token{true, literal});
        }
        // j stands on the closing quote; the loop's own increment steps past it.
        i = j;
      } else if (c == '"') {
        break;  // comment to the end of the line
      } else if (c == ' ') {
        endWord();
      } else if (c == '.') {
        endWord();
        // A stray second full stop adds nothing, so each stored statement has at least one token.
        if (!current.tokens.empty()) statements.push_back(current);
        current = Statement{};
      } else {
        word += c;
      }
    }
    endWord();
  }
  if (!current.tokens.empty()) {
    error = LineError("Statement not ended", current.line);
    return false;
  }
  return true;
}

// Number of literal arguments of each form of the export include.
const std::map<std::string, size_t>& Forms() {
  // Check takes both the permitted names and the argument counts from here, and Run::Execute has a
  // branch for each name. A new form needs an entry and a branch: without the branch it would
  // count as successful and do nothing.
  static const std::map<std::string, size_t> forms = {
      {"BEGIN_EXPORT", 0}, {"REPORT_RESULT", 0}, {"DT_BEGIN", 0}, {"DT_ATTR", 2}, {"DT_TEXT", 1},
      {"DT_CREATE", 1},    {"DT_END", 0},        {"DT_SELECT", 1}, {"PC", 5}, {"PC_DELETE", 2},
      {"BC_LINK", 4},      {"BC_UNLINK", 2}};
  return forms;
}

// A statement the interpreter can run; otherwise the error message.
bool Check(const Statement& s, bool formsIncluded, std::string& error) {
  if (s.Is("WRITE")) {
    if (s.tokens.size() == 3 && !s.tokens[1].literal && s.tokens[1].text == "/" && s.tokens[2].literal) return true;
  } else if (s.Is("PERFORM") && s.tokens.size() >= 2 && !s.tokens[1].literal) {
    auto form = Forms().find(s.tokens[1].text);
    if (!formsIncluded || form == Forms().end()) {
      error = LineError("Form not found", s.line);
      return false;
    }
    // PC takes five arguments, so its statement must have eight tokens: PERFORM, PC, USING and
    // five literals. Run::Execute reads its arguments from the fourth token on without testing
    // again, and relies on this count.
    const size_t arguments = form->second;
    if (arguments == 0 && s.tokens.size() == 2) return true;
    if (arguments > 0 && s.tokens.size() == 3 + arguments && !s.tokens[2].literal && s.tokens[2].text == "USING" &&
        std::all_of(s.tokens.begin() + 3, s.tokens.end(), [](const Token& t) { return t.literal; }))
      return true;
  }
  error = LineError("Syntax error", s.line);
  return false;
}

// Tabs and line breaks are among the refused characters: SaveSystem separates values by tabs and
// rows by line ends, so either one inside a value would split the row on the next load.
bool Printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

std::string Trimmed(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// Gives 0 for a missing table or field, so a length test against it refuses any value that is not
// empty.
int FieldLength(const SimTable* table, const char* field) {
  const int i = table ? table->FieldIndex(field) : -1;
  return i < 0 ? 0 : table->fields[static_cast<size_t>(i)].length;
}

// Appends a row given by field names; other fields stay blank.
void AddRow(SimTable& table, const std::map<std::string, std::string>& values) {
  std::vector<std::string> row(table.fields.size());
  for (const auto& [field, value] : values) {
    const int i = table.FieldIndex(field);
    // A name the table has no field for is skipped without an error.
    if (i >= 0) row[static_cast<size_t>(i)] = value;
  }
  table.rows.push_back(std::move(row));
}

// Stored values are compared without their trailing blanks. The row must hold a value for each
// field, as LoadSystem and AddRow see to.
std::string Field(const SimTable& table, size_t row, const char* field) {
  const int i = table.FieldIndex(field);
  return i < 0 ? std::string() : Trimmed(table.rows[row][static_cast<size_t>(i)]);
}

// Executes checked statements in program order. The tables are a private copy, so dropping the
// object undoes everything; the system itself is only asked for faults.
class Run {
 public:
  Run(SimSystem& system, std::vector<SimTable> tables, const std::string& user)
      : m_system(system), m_tables(std::move(tables)), m_user(user) {}

  // False when the statement failed; its failure line is written.
  bool Execute(const Statement& s, std::vector<std::string>& output) {
    if (s.Is("WRITE")) {
      output.push_back(s.tokens[2].text);
      return true;
    }
    const std::string& form = s.tokens[1].text;
    std::vector<std::string> args;
    for (size_t i = 3; i < s.tokens.size(); ++i) args.push_back(s.tokens[i].text);
    if (form == "BEGIN_EXPORT") {
      // Only the counters for REPORT_RESULT restart here. The changed flag stays, since earlier
      // changes still have to be taken over.
      m_controls = m_removed = m_created = 0;
    } else if (form == "REPORT_RESULT") {
      char line[200];
      std::snprintf(line, sizeof line, "Export finished: %d print controls saved, %d removed, %d device types created.",
                    m_controls, m_removed, m_created);
      output.push_back(line);
    } else if (form == "DT_BEGIN") {
      m_pending = Pending{};
      // Starting afresh throws away whatever an unfinished device type had collected.
      m_pending.open = true;
    } else if (form == "DT_ATTR") {
      m_pending.attributes.emplace_back(args[0], args[1]);
    } else if (form == "DT_TEXT") {
      m_pending.description = args[0];
    } else if (form == "DT_CREATE") {
      // Only the name is noted and tested here; the rows are written at DT_END, so attributes and
      // text may come before or after this form.
      m_pending.name = args[0];
      if (!m_pending.open || !ValidNewType(args[0])) return Fail(DeviceTypeFailure(args[0]), output);
    } else if (form == "DT_END") {
      // Needs an open DT_BEGIN and a name from DT_CREATE. CreateDeviceType closes the pending
      // type, so a second DT_END in a row fails.
      if (!m_pending.open || m_pending.name.empty()) return Fail(DeviceTypeFailure(m_pending.name), output);
      CreateDeviceType();
    } else if (form == "DT_SELECT") {
      if (!DeviceTypeExists(args[0])) return Fail(DeviceTypeFailure(args[0]), output);
      // Creating a device type does not select it: a new type needs its own DT_SELECT after DT_END
      // before print controls can be set.
      m_selected = args[0];
    } else if (form == "PC") {
      if (!SetPrintControl(args)) return Fail("Print control of " + args[0] + " " + args[1] + " not set.", output);
    } else if (form == "PC_DELETE") {
      if (!DeletePrintControl(args[0], args[1]))
        return Fail("Print control of " + args[0] + " " + args[1] + " not deleted.", output);
    } else if (form == "BC_LINK") {
      if (!SetLink(args)) return Fail("Barcode " + args[1] + " of " + args[0] + " not linked.", output);
    } else if (form == "BC_UNLINK") {
      if (!DeleteLink(args[0], args[1])) return Fail("Barcode " + args[1] + " of " + args[0] + " not unlinked.", output);
    }
    return true;
  }

  // Gives a modifiable reference so that RunProgram can move the tables out once the run is over.
  std::vector<SimTable>& Tables() { return m_tables; }
  bool Changed() const { return m_changed; }

 private:
  struct Pending {
    bool open = false;
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, std::string>> attributes;
  };

  // The pointer leads into m_tables and stays valid while rows come and go, because Run never adds
  // or removes a table.
  SimTable* Table(const char* name) {
    for (SimTable& t : m_tables)
      if (t.name == name) return &t;
    return nullptr;
  }

  static std::string DeviceTypeFailure(const std::string& name) { return "Device type " + name + " was not saved."; }

  bool Fail(const std::string& line, std::vector<std::string>& output) {
    output.push_back(line);
    return false;
  }

  bool DeviceTypeExists(const std::string& name) {
    SimTable* types = Table(kDeviceTypeTable);
    if (!types) return false;
    for (size_t r = 0; r < types->rows.size(); ++r)
      if (Field(*types, r, "PATYPE") == name) return true;
    return false;
  }

  // A new name must fit the key field, begin with Y or Z, contain only capitals, digits and
  // underscores, and not be in use. ZLASER_1 meets the character rules; LASER_1 and Zlaser do not.
  bool ValidNewType(const std::string& name) {
    const SimTable* types = Table(kDeviceTypeTable);
    if (!types || name.empty() || static_cast<int>(name.size()) > FieldLength(types, "PATYPE")) return false;
    if (name[0] != 'Y' && name[0] != 'Z') return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) ||
                                                                   std::isdigit(static_cast<unsigned char>(c)) ||
                                                                   c == '_'; }))
      return false;
    return !DeviceTypeExists(name);
  }

  void CreateDeviceType() {
    SimTable* types = Table(kDeviceTypeTable);
    const int textLength = FieldLength(types, "PATEXT");
    // A description that is too long is cut to the field length, whereas a name that is too long
    // is refused in ValidNewType.
    AddRow(*types, {{"PATYPE", m_pending.name}, {"PATEXT", m_pending.description.substr(0, static_cast<size_t>(textLength))}});
    // Without an attribute table the device type is still created and its attributes are dropped.
    if (SimTable* attributes = Table(kAttributeTable)) {
      char date[9];
      const std::time_t now = std::time(nullptr);
      std::tm tm{};
      gmtime_r(&now, &tm);
      // Eight digits in year, month, day order and the terminating zero fill the buffer exactly.
      // The clock is read once and in UTC, so the attributes of one type share a date.
      std::strftime(date, sizeof date, "%Y%m%d", &tm);
      for (const auto& [name, value] : m_pending.attributes)
        AddRow(*attributes, {{"PATYPE", m_pending.name}, {"ATTRIBUTE", name}, {"VALUE", value},
                             {"CHGUSER", m_user}, {"CHGDATE", date}, {"ORIGIN", "QUELLOR"}});
    }
    m_pending = Pending{};
    ++m_created;
    m_changed = true;
  }

  bool SetPrintControl(const std::vector<std::string>& args) {
    SimTable* controls = Table(kPrintControlTable);
    const std::string& type = args[0];
    const std::string& name = args[1];
    // All tests come before the first write, so a refused print control leaves the working copy
    // untouched. The configured fault lets a run fail here on purpose.
    if (!controls || m_system.HasFault("program", "pc-fail")) return false;
    if (type != m_selected || !DeviceTypeExists(type)) return false;
    for (const std::string& a : args)
      if (!Printable(a)) return false;
    if (name.empty() || static_cast<int>(name.size()) > FieldLength(controls, "PRINTCTRL") ||
        static_cast<int>(args[2].size()) > FieldLength(controls, "PCTYPE") ||
        static_cast<int>(args[3].size()) > FieldLength(controls, "HEXFLAG") ||
        static_cast<int>(args[4].size()) > FieldLength(controls, "PCVALUE"))
      return false;
    const std::map<std::string, std::string> values = {
        {"PATYPE", type}, {"PRINTCTRL", name}, {"PCTYPE", args[2]}, {"HEXFLAG", args[3]}, {"PCVALUE", args[4]}};
    bool found = false;
    // Device type and name form the key: the first matching row is overwritten, and a row is added
    // only if there is none. Setting the same print control twice leaves one row but counts twice
    // in m_controls.
    for (size_t r = 0; r < controls->rows.size() && !found; ++r) {
      if (Field(*controls, r, "PATYPE") != type || Field(*controls, r, "PRINTCTRL") != name) continue;
      for (const auto& [field, value] : values) controls->rows[r][static_cast<size_t>(controls->FieldIndex(field))] = value;
      found = true;
    }
    if (!found) AddRow(*controls, values);
    ++m_controls;
    m_changed = true;
    return true;
  }

  // A print control that is not there counts as deleted.
  bool DeletePrintControl(const std::string& type, const std::string& name) {
    SimTable* controls = Table(kPrintControlTable);
    if (!controls || type != m_selected || !DeviceTypeExists(type)) return false;
    // The links' foreign key: a print control a link leads to stays until the link goes.
    if (HasRow(kLinkTable, "PATYPE", type, "PRINTCTRL1", name)) return false;
    auto& rows = controls->rows;
    const size_t before = rows.size();
    // Runs from the last row to the first, because erasing shifts only the rows behind the erased
    // one, which have been looked at already. The decrement inside the condition lets the unsigned
    // index stop after row 0.
    for (size_t r = rows.size(); r-- > 0;)
      if (Field(*controls, r, "PATYPE") == type && Field(*controls, r, "PRINTCTRL") == name)
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
    if (rows.size() != before) {
      // Counts the print control once, however many rows it had.
      ++m_removed;
      m_changed = true;
    }
    return true;
  }

  // A null keyField leaves out the key comparison, as SetLink needs for definitions, which it
  // looks up by name alone. A missing table counts as having no such row.
  bool HasRow(const char* table, const char* keyField, const std::string& key, const char* nameField,
              const std::string& name) {
    const SimTable* t = Table(table);
    if (!t) return false;
    for (size_t r = 0; r < t->rows.size(); ++r)
      if ((!keyField || Field(*t, r, keyField) == key) && Field(*t, r, nameField) == name) return true;
    return false;
  }

  // The link of a barcode definition to the device type's print controls: set in its first row
  // (the one a reader finds), or added. The definition and the first print control must exist,
  // as the table's foreign keys demand.
  bool SetLink(const std::vector<std::string>& args) {
    SimTable* links = Table(kLinkTable);
    const std::string& type = args[0];
    if (!links || type != m_selected || !DeviceTypeExists(type)) return false;
    for (const std::string& a : args)
      if (!Printable(a)) return false;
    // The second print control may be empty; only its length is tested, while the first must be
    // given and exist.
    if (args[1].empty() || args[2].empty() || static_cast<int>(args[1].size()) > FieldLength(links, "BARCODE") ||
        static_cast<int>(args[2].size()) > FieldLength(links, "PRINTCTRL1") ||
        static_cast<int>(args[3].size()) > FieldLength(links, "PRINTCTRL2"))
      return false;
    // This fixes the order in a program: PC has to create the print control before BC_LINK names
    // it. Removal goes the other way, BC_UNLINK before PC_DELETE.
    if (!HasRow(kDefinitionTable, nullptr, "", "BARCODE", args[1]) ||
        !HasRow(kPrintControlTable, "PATYPE", type, "PRINTCTRL", args[2]))
      return false;
    const std::map<std::string, std::string> values = {
        {"PATYPE", type}, {"BARCODE", args[1]}, {"PRINTCTRL1", args[2]}, {"PRINTCTRL2", args[3]}};
    bool found = false;
    for (size_t r = 0; r < links->rows.size() && !found; ++r) {
      if (Field(*links, r, "PATYPE") != type || Field(*links, r, "BARCODE") != args[1]) continue;
      for (const auto& [field, value] : values) links->rows[r][static_cast<size_t>(links->FieldIndex(field))] = value;
      found = true;
    }
    if (!found) AddRow(*links, values);
    m_changed = true;
    return true;
  }

  // Every link of the definition to the device type; one that is not there counts as deleted.
  bool DeleteLink(const std::string& type, const std::string& definition) {
    SimTable* links = Table(kLinkTable);
    if (!links || type != m_selected || !DeviceTypeExists(type)) return false;
    auto& rows = links->rows;
    // Backwards for the same reason as in DeletePrintControl: the rows still to be visited keep
    // their index.
    for (size_t r = rows.size(); r-- > 0;) {
      if (Field(*links, r, "PATYPE") != type || Field(*links, r, "BARCODE") != definition) continue;
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
      m_changed = true;
    }
    return true;
  }

  SimSystem& m_system;
  std::vector<SimTable> m_tables;
  std::string m_user;
  Pending m_pending;
  // Empty until the first DT_SELECT and then kept until the next one.
  std::string m_selected;
  int m_controls = 0;
  int m_removed = 0;
  int m_created = 0;
  bool m_changed = false;
};

}  // namespace

ProgramResult RunProgram(SimSystem& system, const std::vector<std::string>& lines, const std::string& user) {
  ProgramResult result;
  std::vector<Statement> statements;
  if (!Parse(lines, statements, result.errorMessage)) return result;
  // Only the first word is tested; the report's name and any additions are not looked at.
  if (statements.empty() || !statements[0].Is("REPORT")) {
    result.errorMessage = "Program has no REPORT statement";
    return result;
  }
  // The blocks point into the statements vector, which must not grow or shrink from here on.
  std::vector<const Statement*> start, end;
  // Statements ahead of any selection event belong to the start block. An event may come again;
  // its block then simply goes on.
  std::vector<const Statement*>* block = &start;
  bool formsIncluded = false;
  for (size_t i = 1; i < statements.size(); ++i) {
    const Statement& s = statements[i];
    if (s.Is("START-OF-SELECTION") && s.tokens.size() == 1) {
      block = &start;
    } else if (s.Is("END-OF-SELECTION") && s.tokens.size() == 1) {
      block = &end;
    } else if (s.Is("INCLUDE") && s.tokens.size() == 2 && s.tokens[1].text == "ZQBCFORM") {
      // Takes effect from this point on: a PERFORM placed before the INCLUDE is still reported as
      // an unknown form.
      formsIncluded = true;
    } else if (Check(s, formsIncluded, result.errorMessage)) {
      block->push_back(&s);
    } else {
      return result;
    }
  }
  // The tables are passed by value, which makes the copy that protects the system from a failed
  // start block.
  Run run(system, system.tables, user);
  bool ok = true;
  for (const Statement* s : start)
    if (!(ok = run.Execute(*s, result.output))) break;  // STOP: on to END-OF-SELECTION
  if (ok) {
    for (const Statement* s : end) run.Execute(*s, result.output);
  }
  if (ok && run.Changed()) {
    // Changes the system in memory only; writing the data file is SaveSystem's work.
    system.tables = std::move(run.Tables());
    result.changed = true;
  }
  return result;
}

}  // namespace sapsim
