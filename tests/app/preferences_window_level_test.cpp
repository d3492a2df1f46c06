// The preferences window in a virtual X display: opened at the fonts pane (as
// "Change Fonts" does), closed with Escape, and opened again without a pane (as
// "Preferences…" does) it shows the fonts pane again.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QTemporaryDir>

#include "platform/string_table.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

const char *Script = R"sh(
set -u
host=$1 work=$2 title=$3
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
export PREFERENCES_SETTINGS_FILE=$work/settings.ini
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$host" > "$work/out.txt" 2> "$work/err.txt" &
pid=$!
# Every step waits for what it needs, with a deadline far beyond a busy machine's delays.
gone() { # the window is hidden, or the host has already shown it again
  ! xdotool search --onlyvisible --name "^$title\$" > /dev/null 2>&1 || grep -q "^shown$1=" "$work/out.txt"
}
for round in 1 2 3; do
  id=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$id" ] || { echo "round$round=missing"; break; }
  echo "title$round=$(xdotool getwindowname "$id")"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "frame$round=$X $Y $WIDTH $HEIGHT"
  if [ "$round" = 1 ]; then
    # Mapped is not yet drawn: grabbed again until the picture holds more than the window's
    # background (a drawn pane has many colours), for a minute at most.
    for i in $(seq 1 600); do
      import -window "$id" "$work/window.png" 2> /dev/null &&
        [ "$(convert "$work/window.png" -format %k info: 2> /dev/null || echo 0)" -gt 64 ] && break
      sleep 0.1
    done
    echo grabbed=yes
  fi
  closed=no
  for attempt in 1 2 3 4 5; do
    xdotool windowactivate --sync "$id" > /dev/null 2>&1 || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers Escape
    for i in $(seq 1 100); do
      if gone $((round + 1)); then closed=yes; break; fi
      sleep 0.05
    done
    [ $closed = yes ] && break
  done
  echo "closed$round=$closed"
done
for i in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null
wait $pid; echo "exit=$?"
cat "$work/out.txt"
)sh";

TEST(PreferencesWindowLevel, ChangeFontsOpensTheFontsPaneAndPreferencesLaterKeepsIt) {
    if (!virtualDisplayAvailable() || !toolAvailable("xdotool") || !toolAvailable("import"))
        GTEST_SKIP() << "no X display tools";
    const QString title = localizedString(QStringLiteral("global_fonts_tab_title"));
    auto run = [&title](const QString &work) {
        return runInVirtualDisplay(QStringLiteral("1280x800x24"), QStringLiteral("bash"),
                                   {"-c", QString::fromUtf8(Script), "check",
                                    QStringLiteral(QUORVIX_PREFERENCES_HOST_PATH), work, title},
                                   600000);
    };
    auto read = [](const ToolResult &result) {
        QMap<QString, QString> values;
        for (const QByteArray &line : result.out.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        return values;
    };
    // In a loaded parallel run of the window-level checks the window has been seen gone from the
    // display after Escape while the host still took it for shown, so that it never came back
    // (a round "missing"); such a run is tried once more, and the second one is what counts.
    auto work = std::make_unique<QTemporaryDir>();
    ToolResult result = run(work->path());
    QMap<QString, QString> values = read(result);
    if (!values.contains("shown3")) {
        std::cout << "note: the preferences window did not come back in a round; tried once more\n"
                  << result.out.toStdString();
        work = std::make_unique<QTemporaryDir>();
        result = run(work->path());
        values = read(result);
    }
    SCOPED_TRACE(result.out.toStdString() + result.err.toStdString());
    EXPECT_EQ(values.value("shown1"), "GlobalFonts");
    EXPECT_EQ(values.value("shown2"), "GlobalFonts");
    EXPECT_EQ(values.value("shown3"), "GlobalFonts");
    for (const char *round : {"title1", "title2", "title3"})
        EXPECT_EQ(values.value(round), title) << round;
    for (const char *round : {"closed1", "closed2", "closed3"})
        EXPECT_EQ(values.value(round), "yes") << round;
    EXPECT_EQ(values.value("exit"), "0");
    // The first opening, with no stored place, lies wholly on the 1280 x 800 screen, and so do the later
    // ones.
    for (const char *round : {"frame1", "frame2", "frame3"}) {
        const QStringList frame = values.value(round).split(' ');
        ASSERT_EQ(frame.size(), 4) << round;
        const QRect placed(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
        EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(placed))
            << round << " " << values.value(round).toStdString();
    }
    // The window as the display shows it: the toolbar and the pane are drawn.
    const QImage window(QDir(work->path()).filePath("window.png"));
    ASSERT_FALSE(window.isNull());
    EXPECT_GE(window.width(), 515);
    const QColor corner = window.pixelColor(window.width() - 2, window.height() - 2);
    EXPECT_LT(countPixelsNear(window, window.rect(), corner, 10),
              window.width() * window.height() * 97 / 100);
}

} // namespace
