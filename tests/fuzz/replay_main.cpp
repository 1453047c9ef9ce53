// Replays a fuzz target's seed corpus (every file in the folders or the files named) through
// its LLVMFuzzerTestOneInput, so the normal build tests the same properties without libFuzzer.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replay(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return 1;
  }
  const QByteArray bytes = file.readAll();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 0, failures = 0;
  for (int a = 1; a < argc; ++a) {
    const QString arg = QString::fromLocal8Bit(argv[a]);
    if (QFileInfo(arg).isDir()) {
      for (const QFileInfo& f : QDir(arg).entryInfoList(QDir::Files, QDir::Name)) {
        failures += replay(f.filePath());
        ++inputs;
      }
    } else {
      failures += replay(arg);
      ++inputs;
    }
  }
  std::printf("replayed %d inputs\n", inputs);
  // An empty corpus would make the test pass without testing anything.
  return failures == 0 && inputs > 0 ? 0 : 1;
}
