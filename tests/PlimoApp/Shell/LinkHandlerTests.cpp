// plimo:// links reach the program that the setup registers: the desktop entry
// that scripts/setup writes (through scripts/register-link-handler) is opened by the
// common readers, xdg-open without a desktop (as under openbox), xdg-open under
// GNOME and gio, on the test bus, for a program path that needs no quoting and for
// one with a space. The registered program here records the links it is given.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace plimo::app {
namespace {

// Only a last resort for a link that never arrives; the wait ends when it does.
constexpr int kRecordDeadlineMilliseconds = 60'000;
const QString kLink = QStringLiteral("plimo://open?space=S1&kit=K1&v=0");

struct Opener {
    const char* name;
    QStringList command;
    const char* desktop;  // XDG_CURRENT_DESKTOP; empty: none, as a plain window manager leaves it
};

class LinkHandler : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray source = qgetenv("PLIMO_TEST_SOURCE_DIR");
        if (source.isEmpty()) {
            GTEST_SKIP() << "PLIMO_TEST_SOURCE_DIR is not set";
        }
        script_ = QDir(QString::fromLocal8Bit(source)).filePath(QStringLiteral("scripts/register-link-handler"));
        for (const char* tool : {"xdg-open", "xdg-mime", "gio"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
            }
        }
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs the session bus that scripts/with-services starts";
        }
        ASSERT_TRUE(folder_.isValid());
    }

    // A home of the test's own, so nothing reads or writes the user's handlers.
    QProcessEnvironment environment(const char* desktop) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("home/config")));
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (*desktop != '\0') {
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(desktop));
        }
        if (!environment.contains(QStringLiteral("DISPLAY"))) {
            environment.insert(QStringLiteral("DISPLAY"),
                               QStringLiteral(":0"));  // xdg-open opens links only "with one"
        }
        return environment;
    }

    // Runs `command` to its end; its exit code, or -1 when it could not start or crashed.
    int run(const QStringList& command, const QProcessEnvironment& environment) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(command.front(), command.mid(1));
        if (!process.waitForFinished(-1)) {
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A program at `path` that appends each argument it is given to the record.
    void makeRecorder(const QString& path) const {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile program(path);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
        program.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(recordPath()).toUtf8());
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString recordPath() const { return folder_.filePath(QStringLiteral("opened.txt")); }
    QString record() const {
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder_;
    QString script_;
};

TEST_F(LinkHandler, TheRegisteredEntryOpensLinksWithEveryCommonReader) {
    const Opener openers[] = {
        {"xdg-open without a desktop", {QStringLiteral("xdg-open"), kLink}, ""},
        {"xdg-open under GNOME", {QStringLiteral("xdg-open"), kLink}, "GNOME"},
        {"gio open", {QStringLiteral("gio"), QStringLiteral("open"), kLink}, ""},
    };
    for (const char* place : {"bin/record-link", "my apps/record link"}) {
        SCOPED_TRACE(place);
        const QString program = folder_.filePath(QString::fromUtf8(place));
        makeRecorder(program);
        ASSERT_FALSE(HasFatalFailure());
        QDir(folder_.filePath(QStringLiteral("home"))).removeRecursively();
        ASSERT_EQ(run({script_, program}, environment("")), 0);
        for (const Opener& opener : openers) {
            SCOPED_TRACE(opener.name);
            QFile::remove(recordPath());
            EXPECT_EQ(run(opener.command, environment(opener.desktop)), 0);
            // gio starts the program and returns: the link arrives when the program has run.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return record() == kLink + QStringLiteral("\n"); }, kRecordDeadlineMilliseconds))
                << record().toStdString();
        }
    }
}

}  // namespace
}  // namespace plimo::app
