// Runs a fuzz target without libFuzzer (gcc builds): replays the files given, or, without
// arguments, mutates a few seed requests for FUZZ_SECONDS seconds (default 10).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Answers 1 for a file that cannot be read and 0 after a run, so that main can add the answers up
// as its count of failures.
int Replay(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

// Makes one random edit in place. Changing and erasing leave an empty string alone, since rng() %
// 0 is undefined; the inserts draw from size() + 1 positions so that they can also append.
void Mutate(std::string& s, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  const char* pieces[] = {"C=", "D=", "d=", "%", "&", "&+ConT+&", ",", "B=", "X=+", "H=-", "mm", "px", "mil",
                          "\\x", "\\", "MCPW=", "MCPKG=", "Z=", "DME=", "QRM=", "AN=", "F1=", "KB=3", "S2="};
  switch (rng() % 6) {
    case 0: if (!s.empty()) s[rng() % s.size()] = static_cast<char>(byte(rng)); break;
    case 1: s.insert(rng() % (s.size() + 1), 1, static_cast<char>(byte(rng))); break;
    case 2: if (!s.empty()) s.erase(rng() % s.size(), 1 + rng() % 4); break;
    case 3: s.insert(rng() % (s.size() + 1), pieces[rng() % (sizeof pieces / sizeof *pieces)]); break;
    // A run of 0 to 2099 copies of one digit.
    case 4: s.insert(rng() % (s.size() + 1), std::string(rng() % 2100, static_cast<char>('0' + rng() % 10))); break;
    // Beyond the flag byte, a zero byte ends one request text and begins the next.
    default: s.insert(rng() % (s.size() + 1), 1, '\0'); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) failures += Replay(argv[i]);
    std::printf("replayed %d inputs\n", argc - 1 - failures);
    return failures ? 1 : 0;
  }
  const char* env = std::getenv("FUZZ_SECONDS");
  const int seconds = env ? std::atoi(env) : 10;
  // Each seed starts with its flag byte, kept as a literal of its own: joined to the text, \x00
  // and the C after it would be read as one hex escape. The explicit length keeps a zero byte,
  // which would otherwise end the string.
  const std::vector<std::string> seeds = {
      std::string("\x00", 1) + "C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d=12345",
      std::string("\x01", 1) + "%C=39,&+ConT+&" + std::string("\0", 1) + "&H=20,d=AB",
      std::string("\x04", 1) + "C=128,F1=#,X=+3mm,Y=2px,d=12#34",
      std::string("\x02", 1) + "C=DM,DME=C40,DMF=AUTO,d=ABC\\x41",
      std::string("\x00", 1) + "C=MC,MCPC=12345,MCCC=840,MCCS=001,MCPKG=9,D=",
  };
  // A fixed seed: every run of the same build walks through the same inputs, and the time limit
  // only decides how far it gets.
  std::mt19937 rng(12345);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string input = seeds[rng() % seeds.size()];
    for (int m = 1 + static_cast<int>(rng() % 8); m > 0; --m) Mutate(input, rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++runs;
  }
  std::printf("ran %ld generated inputs in %d s\n", runs, seconds);
  return 0;
}
