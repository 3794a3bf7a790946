// The simulator window beside a real KivoVM program: both share a block of
// this test's own through KIVO_SIM_MEMORY; the program is compiled by the
// real KivoCompiler and run while the window polls.
#pragma once

#include "debugger/widgets/uGPIOSim.h"
#include "platform/shared_memory.h"
#include "platform/sim_memory_layout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

class GpioSimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        name = "/kivo-gpiosim-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        qputenv("KIVO_SIM_MEMORY", QByteArray::fromStdString(name));
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<TfrmKivoSim>();
        window->resize(1300, 800);
        window->show();
    }
    void TearDown() override {
        if (vm.state() != QProcess::NotRunning) {
            vm.kill();
            vm.waitForFinished(5000);
        }
        window.reset();
        kivo::shared_memory_close(&own);
        shm_unlink(name.c_str());
        qunsetenv("KIVO_SIM_MEMORY");
    }

    void compile(const QString& source) {
        QFile f(folder.filePath("main.kvo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
        f.close();
        QProcess c;
        c.setWorkingDirectory(folder.path());
        c.setProcessChannelMode(QProcess::MergedChannels);
        c.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"});
        ASSERT_TRUE(c.waitForFinished(60000));
        ASSERT_EQ(c.exitCode(), 0) << c.readAll().toStdString();
    }
    void start() {
        vm.setWorkingDirectory(folder.path());
        vm.setProcessChannelMode(QProcess::MergedChannels);
        vm.start(KIVO_VM_BINARY, {"main.kxr"});
        ASSERT_TRUE(vm.waitForStarted(10000));
    }
    // The event loop runs (and the window polls) while waiting.
    bool waitFor(const std::function<bool()>& ready, int ms = 30000) { return QTest::qWaitFor(ready, ms); }
    // The program's output once it has ended.
    QString finish() {
        waitFor([this] { return vm.state() == QProcess::NotRunning; }, 60000);
        return QString::fromUtf8(vm.readAll());
    }
    // The program's own lines (after the loader's).
    static QStringList ProgramLines(const QString& output) {
        const QString marker = "Checksum verified successfully\n";
        const int at = output.indexOf(marker);
        QStringList lines = (at < 0 ? output : output.mid(at + marker.size())).split('\n', Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().contains("execution ended")) lines.removeLast();
        return lines;
    }
    std::uint8_t* block() { return window->Link().View(); }
    bool connectedWithMode(int pin, int mode) {
        return waitFor([&] { return window->Connected() && sim::get8(block(), sim::pin_at(pin)) == mode; });
    }
    // What the program echoes into a pin's analog word (its PWM duty).
    int echo(int pin) { return block() ? sim::get16(block(), sim::pin_at(pin) + sim::kPinAnalog) : -1; }
    void signal(int pin, int value) { sim::put16(block(), sim::pin_at(pin) + sim::kPinAnalog, static_cast<std::uint16_t>(value)); }
    int rowOf(int gpio) const {
        for (std::size_t i = 0; i < window->Rows().size(); ++i)
            if (window->Rows()[i].Gpio == gpio) return static_cast<int>(i);
        return -1;
    }
    void wire(int gpio, const QString& device) {
        if (rowOf(gpio) < 0) window->AddPinRow(gpio);
        window->ChooseDevice(rowOf(gpio), device);
    }
    // A block made by the test in place of the VM's.
    std::uint8_t* makeBlock(std::size_t size = sim::kSize, bool magic = true) {
        EXPECT_TRUE(kivo::shared_memory_open(name, size, &own).ok());
        auto* v = static_cast<std::uint8_t*>(own.view);
        if (magic && size >= 8) {
            sim::put32(v, 0, sim::kMagic);
            sim::put8(v, sim::kVersion, 1);
        }
        return v;
    }

    // With KIVO_GPIOSIM_SHOTS set, the window as the user sees it, for a look.
    void shot(const QString& file) {
        if (qEnvironmentVariableIsSet("KIVO_GPIOSIM_SHOTS"))
            window->grab().save(QString::fromLocal8Bit(qgetenv("KIVO_GPIOSIM_SHOTS")) + "/" + file);
    }

    std::string name;
    QTemporaryDir folder;
    std::unique_ptr<TfrmKivoSim> window;
    QProcess vm;
    kivo::SharedMemory own;
};

inline void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}
