// The two file writers: a whole file that is either written complete or leaves the old one as it
// was, and lines appended whole by many threads at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/line_appender.h"
#include "tests/support/file_size_limit.h"

namespace kestrune {
namespace {

using test::fileBytes;
using test::folderEntries;

// Exercises two ways of writing to disk. writeFileAtomically replaces or creates a whole file and
// reports success, an error text and whether the file already existed; the tests compare the
// file's bytes and the folder's entries afterwards, so a leftover temporary file shows up as an
// extra name. LineAppender keeps one file open and adds lines to it from several threads, and the
// test reads the file back once they have all finished.
class AtomicFile : public ::testing::Test {
 protected:
  QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
  void put(const char* name, const QByteArray& bytes) {
    // A failed ASSERT ends this helper and not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(writeFileAtomically(path(name), bytes).ok);
  }
  QTemporaryDir dir;
};

TEST_F(AtomicFile, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
  put("a.csv", "first\n");
  EXPECT_EQ(fileBytes(path("a.csv")), "first\n");
  // Owner-only permissions are 0600. The second write has to carry them over, since a newly
  // created file would otherwise get the default ones.
  ASSERT_TRUE(QFile::setPermissions(path("a.csv"), QFile::ReadOwner | QFile::WriteOwner));
  put("a.csv", "second\n");
  EXPECT_EQ(fileBytes(path("a.csv")), "second\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("a.csv").toLocal8Bit().constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(folderEntries(dir.path()), QStringList{"a.csv"});
}

TEST_F(AtomicFile, KeepExistingNeverReplacesAFile) {
  put("b.ovd", "old");
  const FileWrite taken = writeFileAtomically(path("b.ovd"), "new", WriteMode::KeepExisting);
  EXPECT_FALSE(taken.ok);
  // Tells a name already taken from other failures, so a caller can choose another name.
  EXPECT_TRUE(taken.existed);
  EXPECT_EQ(fileBytes(path("b.ovd")), "old");
  const FileWrite fresh = writeFileAtomically(path("c.ovd"), "new", WriteMode::KeepExisting);
  EXPECT_TRUE(fresh.ok);
  EXPECT_FALSE(fresh.existed);
  EXPECT_EQ(fileBytes(path("c.ovd")), "new");
  EXPECT_EQ(folderEntries(dir.path()), (QStringList{"b.ovd", "c.ovd"}));
}

TEST_F(AtomicFile, ALinkIsWrittenThroughAndStaysALink) {
  put("target.csv", "old");
  ASSERT_TRUE(QFile::link(path("target.csv"), path("link.csv")));
  put("link.csv", "new");
  // Replacing the link's own name would leave an ordinary file here and the old bytes in the
  // target.
  EXPECT_TRUE(QFileInfo(path("link.csv")).isSymLink());
  EXPECT_EQ(fileBytes(path("target.csv")), "new");
}

// A full disk, a missing folder or a folder that refuses the temporary file: the old file stays
// whole, no temporary file is left, and the reason is given.
TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  put("old.csv", "keep me");
  const QByteArray large(64 * 1024, 'x');
  {
    // The limit holds until the end of this block. Both sizes, 65536 and 200 bytes, exceed its
    // 100.
    test::FileSizeLimit disk(100);
    for (const QByteArray& bytes : {large, QByteArray(200, 'y')}) {
      const FileWrite w = writeFileAtomically(path("old.csv"), bytes);
      EXPECT_FALSE(w.ok);
      EXPECT_FALSE(w.error.isEmpty());
    }
    // This name did not exist before, so the failed write must not leave a partial file under it;
    // the folder listing below would show one.
    EXPECT_FALSE(writeFileAtomically(path("new.csv"), large, WriteMode::KeepExisting).ok);
  }
  EXPECT_EQ(fileBytes(path("old.csv")), "keep me");
  EXPECT_EQ(folderEntries(dir.path()), QStringList{"old.csv"});

  const FileWrite nowhere = writeFileAtomically(path("missing/x.csv"), "x");
  EXPECT_FALSE(nowhere.ok);
  // The error is the system's text for the cause, here a folder that does not exist.
  EXPECT_EQ(nowhere.error, qt_error_string(ENOENT));

  // Without write permission on the folder no new file can be created in it, even though old.csv
  // itself could be written.
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
  const bool root = ::geteuid() == 0;  // root writes anywhere
  // The result is kept and checked after the permissions are back, because the temporary folder
  // cannot be emptied without them.
  const FileWrite refused = writeFileAtomically(path("old.csv"), "new");
  ::chmod(dir.path().toLocal8Bit().constData(), 0700);
  if (!root) {
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(fileBytes(path("old.csv")), "keep me");
  }
}

// A file the engineer made read-only is refused as a plain write into it would be, although the
// folder allows the rename that would replace it; root included, whom the mode bits alone stop.
TEST_F(AtomicFile, AReadOnlyFileIsNotReplaced) {
  put("kept.ovd", "line master");
  ASSERT_EQ(::chmod(path("kept.ovd").toLocal8Bit().constData(), 0444), 0);
  const FileWrite w = writeFileAtomically(path("kept.ovd"), "new");
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, qt_error_string(EACCES));
  EXPECT_EQ(fileBytes(path("kept.ovd")), "line master");
  EXPECT_EQ(folderEntries(dir.path()), QStringList{"kept.ovd"});
}

// A named pipe (as a device, /dev/null or /dev/full) has no old contents to keep: it is written
// into, never replaced by a plain file in its place. Nobody reading it is said at once.
TEST_F(AtomicFile, APipeIsWrittenIntoAndStaysAPipe) {
  const QByteArray fifo = path("pipe.csv").toLocal8Bit();
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  const FileWrite unread = writeFileAtomically(path("pipe.csv"), "x");
  EXPECT_FALSE(unread.ok);
  EXPECT_EQ(unread.error, qt_error_string(ENXIO));

  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const FileWrite w = writeFileAtomically(path("pipe.csv"), "a,b\n1,2\n");
  char got[64] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_TRUE(w.ok) << w.error.toStdString();
  EXPECT_EQ(QByteArray(got, n > 0 ? n : 0), "a,b\n1,2\n");
  struct stat st {};
  ASSERT_EQ(::stat(fifo.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(folderEntries(dir.path()), QStringList{"pipe.csv"});
}

TEST(LineAppender, LinesFromManyThreadsStayWholeAndAddToWhatIsThere) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath("record.jsonl");
  {
    LineAppender before;
    ASSERT_TRUE(before.open(file, nullptr));
    ASSERT_TRUE(before.append("{\"first\":true}", nullptr));
  }
  LineAppender record;
  QString error;
  ASSERT_TRUE(record.open(file, &error)) << error.toStdString();
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&record, t] {
      // Lines longer than a pipe's atomic write, so a line written in parts would show.
      const QByteArray padding(8000 + t, char('a' + t));
      for (int i = 0; i < kLines; ++i) {
        const QJsonObject o{{"thread", t}, {"line", i}, {"pad", QString::fromLatin1(padding)}};
        record.append(QJsonDocument(o).toJson(QJsonDocument::Compact), nullptr);
      }
    });
  }
  for (auto& t : threads) t.join();
  const QList<QByteArray> lines = fileBytes(file).split('\n');
  ASSERT_EQ(lines.size(), 1 + kThreads * kLines + 1);
  EXPECT_EQ(lines.front(), "{\"first\":true}");
  EXPECT_EQ(lines.back(), "");
  std::vector<int> next(kThreads, 0);
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
    ASSERT_FALSE(o.isEmpty()) << "line " << i << " is not whole";
    const int t = o["thread"].toInt();
    EXPECT_EQ(o["line"].toInt(), next[t]++);  // each thread's lines in its own order
    EXPECT_EQ(o["pad"].toString().size(), 8000 + t);
  }

  LineAppender nowhere;
  EXPECT_FALSE(nowhere.open(QDir(dir.path()).filePath("missing/record.jsonl"), &error));
  EXPECT_EQ(error, qt_error_string(ENOENT));
  EXPECT_FALSE(nowhere.append("x", &error));

  // A record made read-only is kept as it is, root or not.
  const QString kept = QDir(dir.path()).filePath("kept.jsonl");
  {
    LineAppender first;
    ASSERT_TRUE(first.open(kept, &error));
    ASSERT_TRUE(first.append("{}", &error));
  }
  ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup));
  LineAppender again;
  EXPECT_FALSE(again.open(kept, &error));
  EXPECT_EQ(error, qt_error_string(EACCES));
  QFile read(kept);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), "{}\n");
}

}  // namespace
}  // namespace kestrune
