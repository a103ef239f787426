// Random orders of steps over up to three installations: installing either edition, installing
// again into the same or other folders, repair, removal by the uninstall entry and by the media,
// the user rewriting, adding, replacing by a folder or moving files, a pass killed half-way and
// a full disk. A model of what belongs to the user and to each installation is checked after
// every step, and at the end, once everything is removed, the disk must be as it was apart from
// what stays on purpose (the settings in the Windows directory, the library's second copy
// outside the program folder).
//
// QUELLOR_MODEL_SEED and QUELLOR_MODEL_SEQUENCES choose the random sequences; a failing one is
// printed with its seed and its steps, shortened to the fewest steps that still fail the same
// way, in the form the replay table at the end takes. The steps ("slot" is One, Two, Nested
// inside One, or Drive, the default folder on drive C; "own" puts the system files into the
// folder DLL of the program folder, "shared" into dest/Shared for every installation):
//   install <edition 1|2> <slot> <own|shared> [answers=YN..] [service] [disk=<bytes>] [kill=<bytes>]
//       the questions answered in turn (Yes once the answers run out); the service of edition 2
//       installed; a disk that takes no file larger than <bytes>; or a first pass killed when it
//       writes a file larger than <bytes>, then the same pass run again
//   repair <slot> [disk=<bytes>]      remove <slot>      remove-entry      remove-wrong-list <slot>
//       the lists of the slot's folder (where the user moved it), as the media's setup -U runs
//       them; the uninstall entry's command; the repair list given as the removal list
//   rewrite|add|folder <path below the root>      the user rewrites a file, adds one, or puts a
//       folder with a file of theirs in a file's place
//   own-list <slot>      the user's own folder with a ReadMe.txt and a repair/uninstall.lst naming it
//   move <slot>, move-back <slot>      the user moves the folder to <folder>-moved and back
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "setup/install_editions.h"
#include "setup/install_files.h"
#include "setup/install_lists.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/installations.h"
#include "setup/remove_repair.h"
#include "setup_test_support.h"

namespace {

using namespace setuptest;

// ---- Message boxes: questions answered from a script, everything recorded ----

struct SeenBox {
  std::string caption, text;
  UINT type;
};

struct BoxScript {
  std::string answers;  // 'Y' or 'N' for each question in turn; 'Y' once they run out
  size_t next = 0;
  std::vector<SeenBox> seen;
  std::vector<std::string> agreedToLose;  // the files of "Write over it?" questions answered Yes
  std::vector<std::string> notShared;     // the files of "Share it" questions answered No
};

BoxScript* g_script = nullptr;

int AnswerBox(HWND, const char* text, const char* caption, UINT type) {
  BoxScript& script = *g_script;
  script.seen.push_back({caption, text, type});
  const UINT buttons = type & 0xF;
  if (buttons != MB_YESNO && buttons != MB_OKCANCEL) return IDOK;
  const bool yes = script.next >= script.answers.size() || script.answers[script.next] != 'N';
  ++script.next;
  const std::string question = text;
  const std::string file = question.substr(0, question.find('\n'));
  if (yes && question.find("Write over it?") != std::string::npos) script.agreedToLose.push_back(file);
  if (!yes && question.find("Share it") != std::string::npos) script.notShared.push_back(file);
  if (buttons == MB_OKCANCEL) return yes ? IDOK : IDCANCEL;
  return yes ? IDYES : IDNO;
}

class AnsweredBoxes {
 public:
  explicit AnsweredBoxes(const std::string& answers) {
    script_.answers = answers;
    g_script = &script_;
    previous_ = SetMessageBoxHandler(&AnswerBox);
  }
  ~AnsweredBoxes() {
    SetMessageBoxHandler(previous_);
    g_script = nullptr;
  }
  const BoxScript& script() const { return script_; }
  // The last box: what the step ended by telling the user.
  std::string Last() const { return script_.seen.empty() ? std::string() : script_.seen.back().text; }
  size_t Questions() const { return script_.next; }

 private:
  BoxScript script_;
  MessageBoxHandler previous_ = nullptr;
};

// ---- Steps ----

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "key=value" among the words, or "".
std::string Option(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& w : words) {
    if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
  }
  return {};
}

bool Flag(const std::vector<std::string>& words, const std::string& flag) {
  return std::find(words.begin(), words.end(), flag) != words.end();
}

struct Installation {
  int edition = 0;
  std::string program, system;
  std::set<std::string> files;  // what its removal list named when its pass completed
};

// Below folder, by the names alone (the model's paths are real paths).
bool Inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// What setup may leave once everything is removed, besides the settings in the Windows folder.
// ever: the program and system-files folders of every installation made.
bool StaysOnPurpose(const std::string& path, const std::set<std::pair<std::string, std::string>>& ever) {
  if (setup::FileNameOf(path) != setup::kLibrarySecondCopy) return false;
  for (const auto& [program, system] : ever) {
    if (setup::ParentFolder(path) == system && !Inside(path, program)) return true;
  }
  return false;
}

// The bytes of a regular file; "" for anything else.
std::string Bytes(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Slurp(path) : std::string();
}

class World {
 public:
  World() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quellor-model-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    root_ = fs::canonical(pattern).string();
    fs::create_directories(root_ + "/win");
    fs::create_directories(root_ + "/dest");
    setenv("QUELLOR_WINDIR", (root_ + "/win").c_str(), 1);
    setenv("QUELLOR_SYSDIR", (root_ + "/sys").c_str(), 1);
    setenv("QUELLOR_DRIVE_C", (root_ + "/C").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/home-share").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/common-share").c_str(), 1);
    setenv("TREVANT_CALL_RECORD", (root_ + "/calls.txt").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("ProgramFiles");
    media_ = root_ + "/media";
    Spit(media_ + "/vondel", FileBytes("vondel", 300, "4.1.3.0"));
    Spit(media_ + "/libplatform.so", FileBytes("platform", 200));
    Spit(media_ + "/ReadMe.txt", FileBytes("readme"));
    Spit(media_ + "/setup", FileBytes("setup", 250, "4.1.3.0"));
    Spit(media_ + "/libbarcode.s_", FileBytes("library", 400, "4.1.3.0"));
    Spit(media_ + "/Barcode.dat", FileBytes("texts", 500));
    fs::copy_file(PRINT_SERVER_STAND_IN, media_ + "/Trevant_SERVE_");
    drive_ = setup::NativeInstallPath("C:\\");
    slots_ = {{"One", root_ + "/dest/One"},
              {"Two", root_ + "/dest/Two"},
              {"Nested", root_ + "/dest/One/Nested"},
              {"Drive", setup::NativeInstallPath("C:\\Barcode")}};
    initial_ = Snapshot();
  }
  ~World() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Runs one step and checks the model afterwards; the faults found, each "kind: what".
  std::vector<std::string> Run(const std::string& step) {
    faults_.clear();
    const std::vector<std::string> w = Words(step);
    if (w.empty()) return faults_;
    const std::string& kind = w[0];
    try {
      Act(w, step);
    } catch (const std::exception& e) {
      // setup would end here, with whatever it had done so far.
      Fault("crash", step + " threw: " + e.what());
      return faults_;
    }
    CheckModel();
    if (kind == "remove-everything") CheckFinalState();
    return faults_;
  }

  void Act(const std::vector<std::string>& w, const std::string& step) {
    const std::string& kind = w[0];
    if (kind == "install" && w.size() >= 4) Install(w);
    else if (kind == "repair" && w.size() >= 2) Repair(w);
    else if (kind == "remove" && w.size() >= 2) Remove(ListOfSlot(w[1]), w[1]);
    else if (kind == "remove-entry") RemoveByEntry();
    else if (kind == "remove-wrong-list" && w.size() >= 2) Remove(Folder(w[1]) + "/repair/repair.lst", w[1]);
    else if (kind == "rewrite" && w.size() >= 2) Rewrite(Abs(w[1]));
    else if (kind == "add" && w.size() >= 2) Add(Abs(w[1]));
    else if (kind == "folder" && w.size() >= 2) ReplaceByFolder(Abs(w[1]));
    else if (kind == "own-list" && w.size() >= 2) OwnList(w[1]);
    else if (kind == "move" && w.size() >= 2) Move(w[1]);
    else if (kind == "move-back" && w.size() >= 2) MoveBack(w[1]);
    else if (kind == "remove-everything") RemoveEverything();
    else faults_.push_back("step: not understood: " + step);
  }

  // A random step that applies to the state now.
  std::string RandomStep(std::mt19937_64& rng) {
    const auto pick = [&](const std::vector<std::string>& from) {
      return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    };
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    std::vector<std::string> installed, movable, moved;
    for (const auto& [slot, program] : slots_) {
      if (moved_.count(slot)) moved.push_back(slot);
      else if (model_.count(program)) installed.push_back(slot);
      if (!moved_.count(slot) && fs::exists(program) && !HoldsNested(slot)) {
        movable.push_back(slot);
      }
    }
    std::vector<std::string> files = RegularFiles();
    for (int attempt = 0; attempt < 50; ++attempt) {
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      if (roll < 34) {
        std::vector<std::string> free;
        for (const auto& [slot, program] : slots_) {
          if (!moved_.count(slot)) free.push_back(slot);
        }
        std::string step = "install " + std::string(chance(0.85) ? "1 " : "2 ") + pick(free) +
                           (chance(0.6) ? " own" : " shared");
        if (chance(0.4)) {
          std::string answers;
          for (int n = std::uniform_int_distribution<int>(1, 4)(rng); n > 0; --n) answers += chance(0.5) ? 'Y' : 'N';
          step += " answers=" + answers;
        }
        if (step[8] == '2' && chance(0.5)) step += " service";
        if (chance(0.12)) step += " disk=" + pick({"350", "450", "1200"});
        else if (chance(0.1)) step += " kill=" + pick({"350", "450"});
        return step;
      }
      if (roll < 44 && !(installed.empty() && moved.empty())) {
        std::vector<std::string> any = installed;
        any.insert(any.end(), moved.begin(), moved.end());
        return "repair " + pick(any) + (chance(0.15) ? " disk=350" : "");
      }
      if (roll < 54 && setup::UninstallEntryExists()) return "remove-entry";
      if (roll < 64 && !(installed.empty() && moved.empty())) {
        std::vector<std::string> any = installed;
        any.insert(any.end(), moved.begin(), moved.end());
        return "remove " + pick(any);
      }
      if (roll < 66 && !installed.empty()) return "remove-wrong-list " + pick(installed);
      if (roll < 76 && !files.empty()) return "rewrite " + Rel(pick(files));
      if (roll < 83) {
        const std::string slot = pick({"One", "Two", "Nested", "Drive"});
        if (moved_.count(slot)) continue;
        const std::string p = Rel(slots_[slot]);
        return "add " + pick({p + "/notes.txt", p + "/ReadMe.txt", p + "/vondel", p + "/Manual.pdf", p + "/DLL/libbarcode.so",
                              p + "/DLL/Barcode.dat", p + "/repair/vondel", "dest/Shared/libbarcode.so",
                              "dest/Shared/notes.txt"});
      }
      if (roll < 88 && !files.empty()) return "folder " + Rel(pick(files));
      if (roll < 91) {
        const std::string slot = pick({"One", "Two", "Nested", "Drive"});
        if (!fs::exists(slots_[slot]) && !moved_.count(slot)) return "own-list " + slot;
        continue;
      }
      if (roll < 96 && !movable.empty()) return "move " + pick(movable);
      if (!moved.empty()) return "move-back " + pick(moved);
    }
    return "repair One";
  }

 private:
  // ---- Paths ----
  std::string Abs(const std::string& rel) const { return root_ + "/" + rel; }
  std::string Rel(const std::string& path) const {
    return path.rfind(root_ + "/", 0) == 0 ? path.substr(root_.size() + 1) : path;
  }
  std::string Folder(const std::string& slot) {
    const auto found = slots_.find(slot);
    if (found == slots_.end()) return root_ + "/unknown-slot";
    return moved_.count(slot) ? found->second + "-moved" : found->second;
  }
  std::string ListOfSlot(const std::string& slot) { return Folder(slot) + "/repair/uninstall.lst"; }

  // The folders setup and the user act in.
  std::vector<std::string> Areas() const {
    return {root_ + "/dest", root_ + "/C", root_ + "/common-share", root_ + "/home-share"};
  }

  // Every entry below the areas: "f" and the bytes for a file, "d" for a folder, "l" and the
  // target for a link.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const std::string& area : Areas()) {
      std::error_code error;
      if (!fs::exists(fs::symlink_status(area))) continue;
      entries[area] = "d";
      for (auto it = fs::recursive_directory_iterator(area, error); it != fs::recursive_directory_iterator();
           it.increment(error)) {
        const fs::path& p = it->path();
        const fs::file_status status = fs::symlink_status(p);
        if (fs::is_symlink(status)) entries[p.string()] = "l" + fs::read_symlink(p).string();
        else if (fs::is_directory(status)) entries[p.string()] = "d";
        else if (fs::is_regular_file(status)) entries[p.string()] = "f" + Bytes(p);
        else entries[p.string()] = "o";
      }
    }
    return entries;
  }

  std::vector<std::string> RegularFiles() const {
    std::vector<std::string> files;
    for (const auto& [path, what] : Snapshot()) {
      const std::string name = setup::FileNameOf(path);
      if (what[0] == 'f' && name[0] != '.' && name != setup::kRemovalList && name != setup::kRepairList &&
          path.find("-share/") == std::string::npos) {
        files.push_back(path);
      }
    }
    return files;
  }

  // The registry and INI values a pass or a removal changes.
  std::string Settings() const {
    std::string out = "entry=" + setup::UninstallEntryCommand() + "\n";
    for (const std::string& program : Registered()) out += "registered=" + program + "\n";
    char location[1000] = {};
    GetPrivateProfileStringA("Barcode", "DLL-location", "", location, sizeof location, setup::kIniFile);
    return out + "DLL-location=" + location + "\n";
  }

  std::string LibraryLocation() const {
    char location[1000] = {};
    GetPrivateProfileStringA("Barcode", "DLL-location", "", location, sizeof location, setup::kIniFile);
    return location;
  }

  std::vector<std::string> Registered() const {
    std::vector<std::string> programs;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kInstallationsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return programs;
    for (DWORD i = 0;; ++i) {
      char name[1024];
      DWORD size = sizeof name;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      programs.push_back(name);
    }
    RegCloseKey(key);
    return programs;
  }

  // The paths a list names now (lines that are paths).
  static std::set<std::string> Named(const std::string& list) {
    std::vector<std::string> lines;
    std::set<std::string> named;
    if (!setup::ReadListFile(list, &lines)) return named;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] == '/') named.insert(line);
    }
    return named;
  }

  bool NamedByAnInstallation(const std::string& path, const std::string& except = {}) const {
    for (const auto& [program, installation] : model_) {
      if (program != except && Named(program + "/repair/uninstall.lst").count(path)) return true;
    }
    return false;
  }

  // One is not moved while the folder of Nested, moved or not, lies in it.
  bool HoldsNested(const std::string& slot) const {
    return slot == "One" && (fs::exists(slots_.at("Nested")) || fs::exists(slots_.at("Nested") + "-moved"));
  }

  bool IsMoved(const std::string& program) const {
    for (const auto& [slot, moved] : moved_) {
      if (slots_.at(slot) == program) return true;
    }
    return false;
  }

  bool IsUsers(const std::string& path) const {
    if (users_.count(path) || userFolders_.count(path) || keptUsers_.count(path)) return true;
    for (const std::string& folder : userFolders_) {
      if (Inside(path, folder)) return true;
    }
    return false;
  }

  void Fault(const std::string& kind, const std::string& what) {
    std::string text = kind + ": " + what;
    for (size_t at = text.find(root_); at != std::string::npos; at = text.find(root_, at)) {
      text.replace(at, root_.size(), "${ROOT}");
    }
    faults_.push_back(text);
  }

  // ---- Steps of setup ----

  // A pass as the wizard runs it: the defaults, the steps, then the lists and the entries.
  static bool Pass(int edition, setup::InstallDirectories dirs, bool service) {
    setup::WriteDefaultSettings();
    setup::InstallLists lists;
    return setup::RunEditionSteps(edition, dirs, &lists) &&
           setup::FinishInstallation(edition, dirs, lists, service);
  }

  void Install(const std::vector<std::string>& w) {
    const int edition = w[1] == "2" ? setup::kServerEdition : setup::kLibraryEdition;
    if (!slots_.count(w[2]) || moved_.count(w[2]) || InMovedFolder(slots_[w[2]])) return;
    const std::string program = slots_[w[2]];
    const std::string system = w[3] == "shared" ? root_ + "/dest/Shared" : setup::DefaultSystemFilesFolder(program);
    const setup::InstallDirectories dirs{media_, program, system, drive_};
    const std::string answers = Option(w, "answers");
    std::vector<std::string> agreed;
    std::set<std::string> abandoned;
    if (const std::string kill = Option(w, "kill"); !kill.empty()) {
      // Killed by the size limit while writing a file: what it copied so far stays, and a
      // later pass has to cope with it.
      const auto before = Snapshot();
      const pid_t child = fork();
      if (child == 0) {
        struct rlimit noCore = {0, 0}, limit = {std::stoul(kill), std::stoul(kill)};
        setrlimit(RLIMIT_CORE, &noCore);
        AnsweredBoxes boxes(answers);
        setup::WriteDefaultSettings();
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &limit);
        setup::InstallDirectories childDirs = dirs;
        setup::InstallLists lists;
        if (setup::RunEditionSteps(edition, childDirs, &lists)) {
          setup::FinishInstallation(edition, childDirs, lists, Flag(w, "service"));
        }
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      // Its copies are left to the next pass; a hidden temporary is setup's to clear.
      for (const auto& [path, what] : Snapshot()) {
        if (!before.count(path) && setup::FileNameOf(path)[0] != '.') abandoned.insert(path);
      }
      // A file of the user's that the killed pass wrote over waits under a hidden name: the pass
      // did not finish, so the user did not lose it.
      for (auto it = users_.begin(); it != users_.end();) {
        struct stat st;
        const bool same = lstat(it->first.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Bytes(it->first) == it->second;
        if (!same) {
          const std::string kept = KeptHolding(it->first, it->second);
          if (kept.empty()) Fault("user file", "the killed pass lost " + it->first);
          else keptUsers_[kept] = {it->first, it->second};
        }
        it = same ? std::next(it) : users_.erase(it);
      }
    }
    const auto before = Snapshot();
    const std::string settingsBefore = Settings();
    bool done;
    {
      AnsweredBoxes boxes(answers);
      struct rlimit saved;
      getrlimit(RLIMIT_FSIZE, &saved);
      const std::string disk = Option(w, "disk");
      if (!disk.empty()) {
        struct rlimit full = saved;
        full.rlim_cur = std::stoul(disk);
        setrlimit(RLIMIT_FSIZE, &full);
      }
      done = Pass(edition, dirs, Flag(w, "service"));
      setrlimit(RLIMIT_FSIZE, &saved);
      agreed.insert(agreed.end(), boxes.script().agreedToLose.begin(), boxes.script().agreedToLose.end());
      if (done) notShared_.insert(boxes.script().notShared.begin(), boxes.script().notShared.end());
    }
    if (!done) {
      // "Nothing was installed": the disk and the settings are as they were before the pass.
      const auto after = Snapshot();
      for (const auto& [path, what] : before) {
        if (IsRecovery(path, after)) continue;
        // A hidden temporary or kept name of a killed pass goes, or comes back under its name.
        if (!after.count(path) && setup::FileNameOf(path)[0] != '.') Fault("taken-back pass", "removed " + path);
        else if (after.count(path) && after.at(path) != what) Fault("taken-back pass", "changed " + path);
      }
      for (const auto& [path, what] : after) {
        if (!before.count(path) && !IsRecovery(path, after)) Fault("taken-back pass", "left " + path);
      }
      if (Settings() != settingsBefore) Fault("taken-back pass", "changed the settings:\n" + settingsBefore + "->\n" + Settings());
      abandoned_.insert(abandoned.begin(), abandoned.end());
      return;
    }
    for (const std::string& path : agreed) {
      users_.erase(path);
      agreedAfterKill_.insert(path);
    }
    // The same pass run to its end has put back what the killed one set aside.
    for (const auto& [kept, original] : keptUsers_) {
      if (Bytes(kept) == original.second && !Option(w, "kill").empty()) {
        Fault("user file", original.first + " stays set aside as " + kept + " after the pass ran again to its end");
      }
    }
    // Folders the killed pass made are there before the pass run again: it cannot tell them from
    // the user's.
    for (const std::string& path : abandoned) {
      if (fs::is_directory(fs::symlink_status(path))) abandoned_.insert(path);
    }
    // "Installation complete": the installation is there and can be removed.
    const std::string list = program + "/repair/uninstall.lst";
    const std::set<std::string> named = Named(list);
    std::vector<std::string> repairLines;
    if (named.empty() || !setup::ReadListFile(program + "/repair/repair.lst", &repairLines) ||
        std::find(repairLines.begin(), repairLines.end(), "U=" + program) == repairLines.end()) {
      Fault("complete", "installed into " + program + " without lists that record it");
    }
    if (edition == setup::kLibraryEdition) {
      const std::vector<std::string> registered = Registered();
      if (std::find(registered.begin(), registered.end(), program) == registered.end()) {
        Fault("complete", program + " was installed but not registered");
      }
      if (setup::UninstallEntryListPath() != list) Fault("complete", "the uninstall entry does not name " + list);
      if (LibraryLocation() != system) Fault("complete", "DLL-location is " + LibraryLocation() + ", not " + system);
      for (const std::string& file : {program + "/vondel", system + "/libbarcode.so", system + "/Barcode.dat"}) {
        if (!IsUsers(file) && !named.count(file) && !NamedByAnInstallation(file, program)) {
          Fault("complete", file + " is in no removal list");
        }
      }
    }
    Installation installation{edition, program, system, {}};
    for (const std::string& path : named) {
      if (path != list && path != program + "/repair/repair.lst") installation.files.insert(path);
    }
    model_[program] = installation;
    ever_.insert({program, system});
  }

  // The "U name" and "D name" lines of a repair list, as paths, with what each held.
  static std::map<std::string, std::string> RepairTargets(const std::string& repairList, bool* recordsItself) {
    std::vector<std::string> lines;
    std::map<std::string, std::string> targets;
    *recordsItself = false;
    if (!setup::ReadListFile(repairList, &lines)) return targets;
    const std::map<std::string, std::string> contents = setup::RecordedContents(lines);
    std::string system, program;
    for (const std::string& line : lines) {
      if (line.rfind("D=", 0) == 0) system = line.substr(2);
      else if (line.rfind("U=", 0) == 0) program = line.substr(2);
      else if (line.rfind("D ", 0) == 0 || line.rfind("U ", 0) == 0) {
        const std::string target = (line[0] == 'D' ? system : program) + "/" + line.substr(2);
        const auto recorded = contents.find(target);
        targets[target] = recorded == contents.end() ? std::string() : recorded->second;
      }
    }
    *recordsItself = program == setup::ParentFolder(setup::ParentFolder(repairList));
    return targets;
  }

  void Repair(const std::vector<std::string>& w) {
    if (!slots_.count(w[1])) return;
    const std::string folder = Folder(w[1]);
    bool recordsItself = false;
    const auto targets = RepairTargets(folder + "/repair/repair.lst", &recordsItself);
    std::string last;
    {
      AnsweredBoxes boxes("");
      struct rlimit saved;
      getrlimit(RLIMIT_FSIZE, &saved);
      if (const std::string disk = Option(w, "disk"); !disk.empty()) {
        struct rlimit full = saved;
        full.rlim_cur = std::stoul(disk);
        setrlimit(RLIMIT_FSIZE, &full);
      }
      setup::RepairFromList("-U " + folder + "/repair/uninstall.lst");
      setrlimit(RLIMIT_FSIZE, &saved);
      if (boxes.Questions() > 0) Fault("repair", "asked a question");
      last = boxes.Last();
    }
    // A repair restores the installation's own files, also those the user rewrote.
    if (recordsItself) {
      for (const auto& [target, record] : targets) {
        std::string content;
        const auto user = users_.find(target);
        if (user != users_.end() && setup::ReadFileContent(target, &content) && content == record &&
            Bytes(target) != user->second) {
          users_.erase(user);
        }
      }
    }
    if (last.rfind("Repair complete.", 0) != 0) return;
    if (!recordsItself) Fault("repair", "said \"Repair complete.\" for lists that record another folder");
    for (const auto& [target, record] : targets) {
      if (IsUsers(target) || !recordsItself) continue;
      std::string content;
      if (!setup::ReadFileContent(target, &content) || (!record.empty() && content != record)) {
        Fault("repair", "said \"Repair complete.\" but " + target + " is not as installed");
      }
    }
  }

  void Remove(const std::string& list, const std::string& slot) {
    const std::string program = slots_.count(slot) ? slots_[slot] : std::string();
    const bool own = !moved_.count(slot) && model_.count(program) && list == program + "/repair/uninstall.lst";
    const auto before = Snapshot();
    const std::string settingsBefore = Settings();
    std::string last;
    {
      AnsweredBoxes boxes("");
      setup::UninstallFromList("-U " + list);
      if (boxes.Questions() > 0) Fault("removal", "asked a question");
      last = boxes.Last();
    }
    // A folder setup made that the removal had to leave for the user's files in it is theirs to
    // keep, also once those files are gone.
    for (const auto& [path, bytes] : users_) {
      for (std::string folder = setup::ParentFolder(path); folder.size() > root_.size(); folder = setup::ParentFolder(folder)) {
        madeByUser_.insert(folder);
      }
    }
    if (last.rfind("Removal complete.", 0) == 0) {
      if (!own) {
        // Lists of a moved folder, or a list that is not the removal list: nothing of the
        // installation may have gone, so "complete" is not true unless there is nothing of it.
        if (moved_.count(slot)) {
          Fault("removal", "said \"Removal complete.\" for the lists of a moved folder, " + list +
                               ", which record another folder");
        } else if (model_.count(program)) {
          Fault("removal", "said \"Removal complete.\" for " + list + ", which is not the installation's removal list");
        }
        return;
      }
      const Installation& gone = model_.at(program);
      for (const std::string& file : gone.files) {
        struct stat st;
        if (lstat(file.c_str(), &st) == 0 && !IsUsers(file) && !NamedByAnInstallation(file, program)) {
          Fault("removal", "said \"Removal complete.\" but " + file + " is still there");
        }
      }
      const std::vector<std::string> registered = Registered();
      if (std::find(registered.begin(), registered.end(), program) != registered.end()) {
        Fault("removal", program + " is still registered after \"Removal complete.\"");
      }
      model_.erase(program);
    } else if (last.rfind("Removal incomplete.", 0) == 0) {
      if (own && !fs::exists(list)) Fault("removal", "an incomplete removal took away its list " + list);
      if (own && model_.at(program).edition == setup::kLibraryEdition) {
        const std::vector<std::string> registered = Registered();
        if (std::find(registered.begin(), registered.end(), program) == registered.end()) {
          Fault("removal", "an incomplete removal unregistered " + program);
        }
      }
    } else {
      // Refused: nothing changed.
      if (Snapshot() != before || Settings() != settingsBefore) Fault("removal", "a refused removal changed the disk");
    }
  }

  void RemoveByEntry() {
    const std::string command = setup::UninstallEntryCommand();
    if (command.empty()) return;
    const std::string list = setup::UninstallEntryListPath();
    // The entry runs the installation's own setup: it must be there to run.
    const size_t end = command.find('"', 1);
    const std::string program = command[0] == '"' && end != std::string::npos ? command.substr(1, end - 1) : "";
    // Moved away by the user with its folder, it cannot run: nothing happens.
    if (IsMoved(setup::ParentFolder(program))) return;
    struct stat st;
    if ((lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) && !IsUsers(program)) {
      Fault("entry", "the uninstall entry runs " + program + ", which is gone");
      return;
    }
    std::string slot;
    for (const auto& [name, folder] : slots_) {
      if (list == folder + "/repair/uninstall.lst") slot = name;
    }
    Remove(list, slot);
  }

  // A hidden kept name beside path that holds bytes; "" when there is none.
  static std::string KeptHolding(const std::string& path, const std::string& bytes) {
    std::error_code error;
    const std::string prefix = "." + setup::FileNameOf(path) + ".kept.";
    for (const auto& entry : fs::directory_iterator(setup::ParentFolder(path), error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && Bytes(entry.path().string()) == bytes) return entry.path().string();
    }
    return {};
  }

  // What the next pass does about an earlier pass that was stopped: a kept name goes (setup's
  // own file) or comes back under its name (the user's).
  bool IsRecovery(const std::string& path, const std::map<std::string, std::string>& now) const {
    for (const auto& [kept, original] : keptUsers_) {
      const auto at = now.find(original.first);
      if (original.first == path && at != now.end() && at->second == "f" + original.second) return true;
    }
    return false;
  }

  // ---- Steps of the user ----

  void Rewrite(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const std::string bytes = FileBytes("the user's rewrite #" + std::to_string(++edits_) + " of " + Rel(path), 200);
    Spit(path, bytes);
    users_[path] = bytes;
  }

  // Where a folder the user moved away was: nothing is made there, so that it can be moved back.
  bool InMovedFolder(const std::string& path) const {
    for (const auto& [slot, moved] : moved_) {
      if (path == slots_.at(slot) || Inside(path, slots_.at(slot))) return true;
    }
    return false;
  }

  void Add(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || InMovedFolder(path)) return;
    for (std::string folder = setup::ParentFolder(path); !fs::exists(folder); folder = setup::ParentFolder(folder)) {
      madeByUser_.insert(folder);
    }
    const std::string bytes = FileBytes("the user's own " + Rel(path) + " #" + std::to_string(++edits_), 200);
    Spit(path, bytes);
    users_[path] = bytes;
  }

  void ReplaceByFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    fs::remove(path);
    users_.erase(path);
    userFolders_.insert(path);
    Add(path + "/mine.txt");
  }

  // The user's own folder with their own lists, as if it were an installation.
  void OwnList(const std::string& slot) {
    if (!slots_.count(slot) || moved_.count(slot) || fs::exists(slots_[slot]) || InMovedFolder(slots_[slot])) return;
    const std::string program = slots_[slot];
    Add(program + "/ReadMe.txt");
    Add(program + "/repair/uninstall.lst");
    const std::string bytes = program + "/ReadMe.txt\n";
    Spit(program + "/repair/uninstall.lst", bytes);
    users_[program + "/repair/uninstall.lst"] = bytes;
  }

  // The user moves a folder away: everything in it is theirs now, until they move it back.
  void Move(const std::string& slot) {
    if (!slots_.count(slot) || moved_.count(slot) || !fs::exists(slots_[slot])) return;
    if (HoldsNested(slot)) return;
    const std::string from = slots_[slot], to = from + "-moved";
    if (fs::exists(to)) return;
    MovedFolder moved{users_, userFolders_, {}};
    fs::rename(from, to);
    for (const auto& [path, what] : Snapshot()) {
      if (path != to && !Inside(path, to)) continue;
      moved.atMove[path] = what;
      if (what[0] == 'f') users_[path] = what.substr(1);
      else if (what[0] == 'd') userFolders_.insert(path);
    }
    for (auto it = users_.begin(); it != users_.end();) {
      it = Inside(it->first, from) ? users_.erase(it) : std::next(it);
    }
    for (auto it = userFolders_.begin(); it != userFolders_.end();) {
      it = *it == from || Inside(*it, from) ? userFolders_.erase(it) : std::next(it);
    }
    moved_[slot] = moved;
  }

  // Moved back, the folder is the installation's again, except what the user made or changed
  // meanwhile and what was theirs before.
  void MoveBack(const std::string& slot) {
    const auto moved = moved_.find(slot);
    if (moved == moved_.end() || fs::exists(slots_[slot])) return;
    const std::string to = slots_[slot], from = to + "-moved";
    const auto back = [&](const std::string& path) { return to + path.substr(from.size()); };
    const auto inMoved = [&](const std::string& path) { return path == from || Inside(path, from); };
    fs::rename(from, to);
    std::map<std::string, std::string> users;
    std::set<std::string> folders;
    for (const auto& [path, bytes] : users_) {
      if (!inMoved(path)) users[path] = bytes;
      else if (moved->second.users.count(back(path)) || moved->second.atMove[path] != "f" + bytes) users[back(path)] = bytes;
    }
    for (const std::string& folder : userFolders_) {
      if (!inMoved(folder)) folders.insert(folder);
      else if (moved->second.userFolders.count(back(folder)) || moved->second.atMove[folder] != "d") {
        folders.insert(back(folder));
      }
    }
    users_ = users;
    userFolders_ = folders;
    moved_.erase(moved);
  }

  // The end of every sequence: folders moved back, then every installation removed, by the
  // uninstall entry as long as there is one, then by the media with each one's own list.
  void RemoveEverything() {
    for (const char* slot : {"Nested", "One", "Two", "Drive"}) {
      if (moved_.count(slot)) MoveBack(slot);
    }
    for (int i = 0; i < 4 && setup::UninstallEntryExists(); ++i) {
      const auto faultsBefore = faults_.size();
      RemoveByEntry();
      if (faults_.size() != faultsBefore) return;
    }
    std::vector<std::string> programs;
    for (const auto& [program, installation] : model_) programs.push_back(program);
    for (const std::string& program : programs) {
      std::string slot;
      for (const auto& [name, folder] : slots_) {
        if (folder == program) slot = name;
      }
      Remove(program + "/repair/uninstall.lst", slot);
    }
  }

  // ---- The model ----

  void CheckModel() {
    // A user's file a stopped pass set aside waits under its kept name, or is back at its own.
    for (auto it = keptUsers_.begin(); it != keptUsers_.end();) {
      const auto& [kept, original] = *it;
      if (Bytes(kept) == original.second) {
        ++it;
        continue;
      }
      struct stat st;
      if (lstat(original.first.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Bytes(original.first) == original.second) {
        if (!users_.count(original.first)) users_[original.first] = original.second;
      } else if (!agreedAfterKill_.count(original.first)) {
        Fault("user file", original.first + " that a stopped pass set aside as " + kept + " is lost");
      }
      it = keptUsers_.erase(it);
    }
    // The user's files are as the user left them.
    for (const auto& [path, bytes] : users_) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) Fault("user file", path + " is gone");
      else if (!S_ISREG(st.st_mode) || Bytes(path) != bytes) Fault("user file", path + " was changed");
    }
    // Every installation that is registered can be removed, and the programs find a library.
    const std::vector<std::string> registered = Registered();
    for (const std::string& program : registered) {
      bool isMoved = false;
      for (const auto& [slot, moved] : moved_) isMoved = isMoved || slots_[slot] == program;
      if (isMoved) continue;
      std::vector<std::string> lines;
      if (!model_.count(program) || model_.at(program).edition != setup::kLibraryEdition) {
        Fault("registered", program + " is registered but was not installed there");
      } else if (!setup::ReadListFile(program + "/repair/uninstall.lst", &lines) ||
                 !setup::ReadListFile(program + "/repair/repair.lst", &lines) ||
                 std::find(lines.begin(), lines.end(), "U=" + program) == lines.end()) {
        Fault("registered", program + " is registered but its lists cannot remove it");
      }
    }
    bool anyLibrary = false;
    for (const auto& [program, installation] : model_) {
      if (installation.edition != setup::kLibraryEdition || IsMoved(program)) continue;
      anyLibrary = true;
      if (std::find(registered.begin(), registered.end(), program) == registered.end()) {
        Fault("registered", "the installation in " + program + " is no longer registered");
      }
    }
    const std::string entryList = setup::UninstallEntryListPath();
    if (!entryList.empty()) {
      const std::string program = setup::ParentFolder(setup::ParentFolder(entryList));
      const bool movedAway = IsMoved(program);
      if (!movedAway && (!model_.count(program) || model_.at(program).edition != setup::kLibraryEdition)) {
        Fault("entry", "the uninstall entry names " + entryList + ", which is no installation's");
      } else if (!movedAway && !setup::FileExists(program + "/setup") && !IsUsers(program + "/setup")) {
        Fault("entry", "the uninstall entry's program " + program + "/setup is gone");
      }
    } else if (anyLibrary) {
      Fault("entry", "installations remain but the uninstall entry is gone");
    }
    if (anyLibrary) {
      const std::string location = LibraryLocation();
      bool known = false;
      bool movedAway = false;
      for (const auto& [program, installation] : model_) {
        known = known || installation.system == location;
        movedAway = movedAway || (installation.system == location && IsMoved(program));
      }
      const std::string library = location + "/libbarcode.so";
      if (!known) Fault("printing", "DLL-location names " + location + ", no installation's system-files folder");
      // A library the user did not let the last installation share goes with the one it is left to.
      else if (!movedAway && !IsUsers(library) && !notShared_.count(library) && !setup::FileExists(library)) {
        Fault("printing", library + " is missing");
      }
    }
    // Every file setup put in place is named by a list that can remove it.
    std::set<std::string> listed;
    for (const auto& [program, installation] : model_) {
      const std::string folder = IsMoved(program) ? program + "-moved" : program;
      const std::set<std::string> named = Named(folder + "/repair/uninstall.lst");
      listed.insert(named.begin(), named.end());
      listed.insert({folder + "/repair/uninstall.lst", folder + "/repair/repair.lst"});
    }
    for (const auto& [path, what] : Snapshot()) {
      if (what[0] == 'd' || initial_.count(path) || IsUsers(path) || abandoned_.count(path)) continue;
      if (!listed.count(path) && !StaysOnPurpose(path, ever_)) {
        Fault("unlisted", path + " is named by no list of an installation");
      }
    }
  }

  // After the last removal the disk holds what it held at the start, the user's files and
  // folders, and what stays on purpose; no installation is registered any more.
  void CheckFinalState() {
    const auto now = Snapshot();
    std::set<std::string> expectedFolders;
    for (const auto& [path, what] : now) {
      if (what[0] == 'd') continue;
      if (initial_.count(path) || IsUsers(path) || abandoned_.count(path) || StaysOnPurpose(path, ever_)) {
        for (std::string folder = setup::ParentFolder(path); folder.size() > root_.size();
             folder = setup::ParentFolder(folder)) {
          expectedFolders.insert(folder);
        }
        continue;
      }
      Fault("leftover", "the last removal left " + path);
    }
    for (const auto& [path, what] : now) {
      // A killed pass's folders are left like its files: the pass run again finds them there.
      if (what[0] == 'd' && !initial_.count(path) && !expectedFolders.count(path) && !IsUsers(path) &&
          !madeByUser_.count(path) && !abandoned_.count(path)) {
        Fault("leftover", "the last removal left the folder " + path);
      }
    }
    if (!Registered().empty()) Fault("leftover", "installations are still registered");
    if (setup::UninstallEntryExists()) Fault("leftover", "the uninstall entry stays");
  }

  struct MovedFolder {
    std::map<std::string, std::string> users;  // the model as it was before the move
    std::set<std::string> userFolders;
    std::map<std::string, std::string> atMove;  // the moved folder just after the move
  };

  std::string root_, media_, drive_;
  std::map<std::string, std::string> slots_;
  std::map<std::string, std::string> initial_;
  std::map<std::string, std::string> users_;  // the user's files and what they hold
  // The user's files a killed pass set aside: kept name -> their own name and what they hold.
  std::map<std::string, std::pair<std::string, std::string>> keptUsers_;
  std::set<std::string> agreedAfterKill_;  // put back, then given up again in a pass that finished
  std::set<std::string> userFolders_;  // folders the user put where files were, and moved folders
  std::set<std::string> madeByUser_;   // folders the user made for a file: they may stay, or go once empty
  std::set<std::string> abandoned_;
  std::set<std::string> notShared_;  // what a killed pass left that no later pass completed
  std::map<std::string, Installation> model_;  // the installations there are, by program folder
  std::set<std::pair<std::string, std::string>> ever_;
  std::map<std::string, MovedFolder> moved_;
  std::vector<std::string> faults_;
  int edits_ = 0;
};

// ---- Running sequences ----

struct Outcome {
  std::vector<std::string> faults;
  size_t failedStep = 0;  // index of the step that found them
};

// The steps in order, then the removal of everything; stops at the first step with a fault.
Outcome Replay(const std::vector<std::string>& steps) {
  World world;
  std::vector<std::string> all = steps;
  all.push_back("remove-everything");
  for (size_t i = 0; i < all.size(); ++i) {
    std::vector<std::string> faults = world.Run(all[i]);
    if (!faults.empty()) return {faults, i};
  }
  return {};
}

std::string Kind(const std::string& fault) { return fault.substr(0, fault.find(':')); }

// The fewest steps that still fail with the same first fault.
std::vector<std::string> Shorten(std::vector<std::string> steps, const std::string& fault) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (size_t i = 0; i < steps.size(); ++i) {
      std::vector<std::string> fewer = steps;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      const Outcome outcome = Replay(fewer);
      if (!outcome.faults.empty() && outcome.faults[0] == fault) {
        steps = fewer;
        shorter = true;
        break;
      }
    }
  }
  return steps;
}

std::string AsReplay(const std::vector<std::string>& steps) {
  std::string out = "{";
  for (size_t i = 0; i < steps.size(); ++i) out += (i ? ", \"" : "\"") + steps[i] + "\"";
  return out + "}";
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::stoull(value) : fallback;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kDefaultSequences = 60;  // the sanitizer's run looks for memory faults, at many times the cost
#else
constexpr uint64_t kDefaultSequences = 200;
#endif

class InstallSequences : public ::testing::Test {
 protected:
  void SetUp() override { savedHandler_ = signal(SIGXFSZ, SIG_IGN); }
  void TearDown() override { signal(SIGXFSZ, savedHandler_); }
  void (*savedHandler_)(int) = nullptr;
};

TEST_F(InstallSequences, RandomOrdersOfStepsKeepEveryPromise) {
  const uint64_t seed = EnvNumber("QUELLOR_MODEL_SEED", 20261218);
  const uint64_t sequences = EnvNumber("QUELLOR_MODEL_SEQUENCES", kDefaultSequences);
  std::map<std::string, int> failedByKind;
  int reported = 0;
  for (uint64_t n = 0; n < sequences; ++n) {
    std::mt19937_64 rng(seed + n);
    std::vector<std::string> steps;
    Outcome outcome;
    {
      World world;
      const size_t length = std::uniform_int_distribution<size_t>(2, 8)(rng);
      for (size_t i = 0; i <= length && outcome.faults.empty(); ++i) {
        steps.push_back(i < length ? world.RandomStep(rng) : "remove-everything");
        outcome.faults = world.Run(steps.back());
      }
    }
    if (outcome.faults.empty()) continue;
    const std::string kind = Kind(outcome.faults[0]);
    if (steps.back() == "remove-everything") steps.pop_back();
    // Each kind of fault in full once; the rest counted.
    if (failedByKind[kind]++ == 0 && reported++ < 12) {
      std::string text;
      for (const std::string& fault : outcome.faults) text += "\n  " + fault;
      ADD_FAILURE() << "QUELLOR_MODEL_SEED=" << seed + n << " QUELLOR_MODEL_SEQUENCES=1 fails at step "
                    << steps.size() << " of " << AsReplay(steps) << ":" << text
                    << "\nshortest replay: " << AsReplay(Shorten(steps, outcome.faults[0]));
    }
  }
  std::string summary;
  for (const auto& [kind, count] : failedByKind) summary += "\n  " + kind + ": " + std::to_string(count);
  EXPECT_TRUE(failedByKind.empty()) << "failing sequences of " << sequences << " from seed " << seed << ":" << summary;
}

// QUELLOR_MODEL_REPLAY="step; step; ..." replays one order of steps, as a failure prints it.
TEST_F(InstallSequences, ReplayFromTheEnvironment) {
  const char* replay = std::getenv("QUELLOR_MODEL_REPLAY");
  if (!replay || !*replay) GTEST_SKIP() << "QUELLOR_MODEL_REPLAY is not set";
  std::vector<std::string> steps;
  std::istringstream in(replay);
  for (std::string step; std::getline(in, step, ';');) {
    if (!Words(step).empty()) steps.push_back(step);
  }
  const Outcome outcome = Replay(steps);
  std::string text;
  for (const std::string& fault : outcome.faults) text += "\n  " + fault;
  EXPECT_TRUE(outcome.faults.empty()) << AsReplay(steps) << " fails at step " << outcome.failedStep + 1 << ":" << text;
}

// Each order of steps that the random sequences found failing, shortened, with what it shows.
struct FoundOrder {
  const char* name;
  std::vector<std::string> steps;
};

const FoundOrder kFoundOrders[] = {
    // The user's own repair/uninstall.lst does not make their ReadMe.txt setup's to write over.
    {"UsersOwnListIsNoInstallation", {"own-list Two", "install 1 Two shared"}},
    // Yes to the user's vondel, then No to their Barcode.dat: nothing installed, vondel as it was.
    {"PassTakenBackPutsBackWhatItWroteOver",
     {"add dest/One/vondel", "add dest/One/DLL/Barcode.dat", "install 1 One own answers=YN"}},
    // A pass that fails at its lists leaves the menu entry starting the installation there was.
    {"PassTakenBackPutsBackTheMenuEntry", {"install 1 One own", "install 1 Drive own disk=1200"}},
    {"ServerEditionIntoTheLibraryEditionsFolder", {"install 1 Two own", "install 2 Two own"}},
    {"LibraryEditionIntoTheServerEditionsFolder", {"install 2 One own", "install 1 One shared"}},
    {"RepairListGivenToTheRemoval", {"install 1 Two own", "remove-wrong-list Two"}},
    {"RemovalFromAMovedFolder", {"install 1 Drive own", "move Drive", "remove Drive"}},
    {"RepairFromAMovedFolder", {"install 1 Drive shared", "move Drive", "repair Drive"}},
    // The removal cannot finish while a folder stands there, and its entry must still run.
    {"FolderWhereAListedFileWas", {"install 1 One shared", "folder dest/One/libplatform.so"}},
    {"FolderWhereAServerEditionFileWas", {"install 2 Two own", "folder dest/Two/DLL/Barcode.dat"}},
    {"FolderWhereARepairCopyWasOnTheNextPass",
     {"install 1 One own", "folder dest/One/repair/vondel", "install 1 One own"}},
    // What stays of an installation once it is removed: the menu folder, the drive folder, the
    // system-files folder made for the second edition, a killed copy's hidden temporary.
    {"NothingStaysOfOneInstallation", {"install 1 One own"}},
    {"NothingStaysOfTheDriveFolder", {"install 1 Drive own"}},
    {"NothingStaysOfTheServerEditionsSystemFilesFolder", {"install 2 Two shared"}},
    {"NothingStaysOfAPassTakenBackAtItsLists", {"install 1 One own disk=1200"}},
    {"NothingStaysOfACopyKilledHalfWay", {"install 1 One own kill=350"}},
    // The outer installation removed first: its folder goes once the inner one has gone too.
    {"NothingStaysOfAnInstallationRemovedBeforeTheOneInsideIt",
     {"install 1 One own", "install 1 Nested own", "remove One"}},
    // A repair restores only what its own removal list names.
    {"RepairOfAFileLeftToAnotherInstallation",
     {"install 1 One shared", "install 1 Two shared answers=YN", "remove One", "repair Two"}},
    {"ReinstallThatKeptTheUsersFileLeavesNoOldRepairCopy",
     {"install 1 One own", "rewrite dest/One/ReadMe.txt", "install 1 One own answers=N"}},
    // Installed again into its folder with the system files elsewhere: the earlier system files
    // stay named by a list.
    {"ReinstallWithAnotherSystemFilesFolder", {"install 1 One shared", "install 1 One own"}},
    {"ReinstallWithTheEarlierSystemFilesFolderInsideTheProgramFolder",
     {"install 1 Drive own", "install 1 Drive shared answers=YYNN"}},
    // The library the user left to the installation removed: DLL-location still names one that remains.
    {"LibraryLeftToTheInstallationRemoved",
     {"install 1 One shared answers=YYN", "install 1 Drive shared answers=YNN", "install 1 One own", "remove-entry"}},
    // DLL-location named the removed installation's folder, where the user's own library stays,
    // or a folder that only an earlier pass of a remaining installation used.
    {"LibraryLocationPastTheUsersOwnLibrary",
     {"install 1 Two own answers=YYY", "install 1 Drive own", "rewrite C/Barcode/DLL/libbarcode.so", "remove-entry"}},
    {"LibraryLocationPastAFolderNoInstallationUses",
     {"install 1 One own", "install 1 Nested shared", "install 1 Nested own answers=Y",
      "install 1 Drive shared answers=YNY", "remove-entry"}},
    // The menu folder One made, still used by Two's entry, goes with Two.
    {"MenuFolderGoesWithTheLastEntryInIt", {"install 1 One own", "install 1 Two own", "remove One"}},
    // The server edition is registered nowhere: it takes the folder it lies in itself.
    {"ServerEditionInsideAnInstallationRemovedFirst", {"install 1 One shared", "install 2 Nested shared"}},
    // Lists of the user's own, moved with their folder, remove nothing and say so.
    {"UsersOwnListsInAMovedFolder", {"own-list Nested", "move Nested", "remove Nested"}},
    // A killed pass: the user's file it wrote over comes back when the pass runs again, setup's
    // own earlier file goes, and its folders are the next pass's to find.
    {"UsersFileWrittenOverByAKilledPassComesBack", {"add dest/One/vondel", "install 1 One own kill=350"}},
    {"EarlierFileSetAsideByAKilledPassGoes", {"install 1 One shared", "remove-entry", "install 1 One shared kill=450"}},
    {"FoldersOfAKilledPass", {"install 1 Drive shared answers=YYYY kill=450"}},
    {"UsersFolderInAMovedInstallation",
     {"install 1 Two own answers=YY kill=450", "move Two", "folder dest/Two-moved/DLL/Barcode.dat"}},
    // Taken back before it wrote the lists, whose kept names were second names of the lists.
    {"PassTakenBackBeforeItWroteOverTheLists",
     {"add dest/Two/DLL/Barcode.dat", "install 1 Two own answers=NYNY", "rewrite dest/Two/DLL/Barcode.dat",
      "install 1 Two shared answers=Y", "repair Two", "install 1 Two shared answers=N disk=1200"}},
};

void PrintTo(const FoundOrder& order, std::ostream* out) { *out << order.name; }

class FoundOrders : public InstallSequences, public ::testing::WithParamInterface<FoundOrder> {};

TEST_P(FoundOrders, KeepEveryPromise) {
  const Outcome outcome = Replay(GetParam().steps);
  std::string text;
  for (const std::string& fault : outcome.faults) text += "\n  " + fault;
  const std::string where = outcome.failedStep < GetParam().steps.size()
                                ? "step " + std::to_string(outcome.failedStep + 1)
                                : std::string("the removal of everything at the end");
  EXPECT_TRUE(outcome.faults.empty()) << AsReplay(GetParam().steps) << " fails at " << where << ":" << text;
}

INSTANTIATE_TEST_SUITE_P(Replays, FoundOrders, ::testing::ValuesIn(kFoundOrders),
                         [](const ::testing::TestParamInfo<FoundOrder>& info) { return std::string(info.param.name); });

}  // namespace
