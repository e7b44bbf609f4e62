// Soak run of the main window: many presses of the start button over good
// and bad files, showing that memory and open files do not grow from press to
// press. Each failing press brings up the error box, which is closed with OK
// as a user would.
//
//   nuvrel-soak-window [PRESSES]        (default 3000)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise, in a
// fresh temporary folder. Prints resident memory, open descriptors and
// windows every tenth of the run, then the growth after the first tenth.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/application.h"
#include "ui/main.h"

namespace {

struct Case {
  const char* input;
  const char* output;
};

// Resident memory in KiB, from /proc/self/statm.
long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long OpenDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void Write(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    std::exit(2);
  }
}

// A 1-bit BMP of 200 x 150 with a checkerboard of 3-pixel squares.
QByteArray CheckerBmp() {
  const int width = 200, height = 150, stride = (width + 31) / 32 * 4;
  QByteArray pixels(stride * height, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (((x / 3) + (y / 3)) % 2 == 0) pixels[y * stride + x / 8] |= char(0x80 >> (x % 8));
    }
  }
  auto le32 = [](quint32 v) {
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
  };
  auto le16 = [](quint16 v) {
    const char bytes[] = {char(v), char(v >> 8)};
    return QByteArray(bytes, 2);
  };
  const quint32 offset = 14 + 40 + 8;
  QByteArray out = "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset);
  out += le32(40) + le32(width) + le32(height) + le16(1) + le16(1) + le32(0) + le32(pixels.size()) +
         le32(2835) + le32(2835) + le32(2) + le32(0);
  out += QByteArray("\0\0\0\0\xFF\xFF\xFF\0", 8);  // palette: black, white
  return out + pixels;
}

// The offscreen platform warns about every message box it cannot size from
// hints; those lines would bury the table.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.contains(QLatin1String("propagateSizeHints"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

int main(int argc, char* argv[]) {
  const long presses = argc > 1 ? std::atol(argv[1]) : 3000;
  if (presses < 10) {
    std::fprintf(stderr, "usage: %s [PRESSES >= 10]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);

  nuvrel::TApplication application(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid() || !QDir::setCurrent(folder.path())) return 2;
  Write("good.bmp", CheckerBmp());
  Write("empty.bmp", QByteArray());
  Write("short.bmp", QByteArray("BM\x10\0", 4));
  Write("text.bmp", QByteArray("this is not a picture at all\n"));
  QDir().mkdir("folder");

  const std::vector<Case> cases = {
      {"good.bmp", "clues.txt"},   {"empty.bmp", "clues.txt"}, {"missing.bmp", "clues.txt"},
      {"short.bmp", "clues.txt"},  {"text.bmp", "clues.txt"},  {"folder", "clues.txt"},
      {"good.bmp", "no/such/dir"}, {"good.bmp", "folder"},     {"good.bmp", "clues.txt"},
  };

  application.CreateForm(nuvrel::Form1);
  nuvrel::TForm1& form = *nuvrel::Form1;
  form.Show();

  // Closes every error box with OK as soon as it is up.
  long boxes = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    ++boxes;
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(0);

  std::printf("%10s %12s %8s %8s %8s\n", "presses", "resident KiB", "fds", "windows", "boxes");
  long base_kib = 0, base_fds = 0;
  const long step = presses / 10;
  for (long i = 1; i <= presses; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i) % cases.size()];
    form.Edit1->SetText(QString::fromUtf8(c.input).toStdU16String());
    form.Edit2->SetText(QString::fromUtf8(c.output).toStdU16String());
    form.Button1->Click();
    QApplication::processEvents();
    if (i % step == 0) {
      const long kib = ResidentKib(), fds = OpenDescriptors();
      std::printf("%10ld %12ld %8ld %8lld %8ld\n", i, kib, fds,
                  static_cast<long long>(QApplication::topLevelWidgets().size()), boxes);
      std::fflush(stdout);
      if (i == step) {
        base_kib = kib;
        base_fds = fds;
      }
      if (i + step > presses) {
        std::printf(
            "after the first tenth: resident memory %+ld KiB, descriptors %+ld over %ld presses\n",
            kib - base_kib, fds - base_fds, presses - step);
      }
    }
  }
  QDir::setCurrent(QDir::tempPath());
  return 0;
}
