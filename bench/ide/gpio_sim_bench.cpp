// The GPIO simulator window at work: 8 device cards (LED, push button, knob,
// photo transistor, signal generator at 20 ms, a scope on a 1 kHz PWM
// channel, a scope on a toggling pin, a 16 x 16 WS2812 matrix) beside a real
// KivoVM program that changes every pin and the strip every frame. The poll
// runs at 16 ms. Run it on a display (xvfb-run -a bench/ide/gpio_sim_bench).
//
// gpio.window.fps: whole refresh cycles (block read, cards and list
// repainted) per second; gpio.window.cpu: the process's CPU time over wall
// time, in percent of one core.
#include "debugger/widgets/uDeviceCards.h"
#include "debugger/widgets/uGPIOSim.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "platform/sim_memory_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char* const Program = R"(use GPIO
use LED
GPIO.pinmode(2, GPIO.OUTPUT);
GPIO.pinmode(15, GPIO.PULLUP);
GPIO.pinmode(34, GPIO.INPUT);
GPIO.pinmode(35, GPIO.INPUT);
GPIO.pinmode(36, GPIO.INPUT);
GPIO.frequency(4, 1000);
GPIO.pinmode(13, GPIO.OUTPUT);
var s = LED.new(5, 256);
var f = 0;
while (GPIO.aread(33) != 7 and f < 100000)
  GPIO.write(2, f % 2 == 0);
  GPIO.write(13, f % 2 == 1);
  GPIO.awrite(4, f % 256);
  s.fill(f % 256, 40, 255 - f % 256);
  s.setPixel(f % 256, 255, 255, 255);
  s.show();
  pause(16);
  f = f + 1;
end
)";

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

bool Run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    const std::string name = "/kivo-gpiosim-bench-" + std::to_string(getpid());
    qputenv("KIVO_SIM_MEMORY", QByteArray::fromStdString(name));
    QFile source(folder.filePath("main.kvo"));
    if (!source.open(QIODevice::WriteOnly)) return 1;
    source.write(Program);
    source.close();
    if (!Run(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"}, folder.path())) return 1;

    TfrmKivoSim window;
    window.resize(1300, 1200);
    const struct { int gpio; const char* device; } wiring[] = {
        {2, "Red LED"}, {15, "Pushbutton"}, {34, "Potentiometer"}, {35, "Phototransistor"},
        {36, "Signal generator"}, {4, "Oscilloscope"}, {13, "Oscilloscope"}, {5, "WS2812 Strip"}};
    for (const auto& w : wiring) {
        window.AddPinRow(w.gpio);
        window.ChooseDevice(static_cast<int>(window.Rows().size()) - 1, w.device);
    }
    auto* generator = dynamic_cast<TSigGenDeviceCard*>(window.FindCard(36));
    generator->IntervalEdit->setValue(20);
    generator->Generator->Start();
    dynamic_cast<TWS2812DeviceCard*>(window.FindCard(5))->LayoutBox->setCurrentIndex(2);   // 16 x 16
    window.tmrUpdate.setInterval(16);
    window.show();

    QProcess vm;
    vm.setWorkingDirectory(folder.path());
    vm.setProcessChannelMode(QProcess::MergedChannels);
    vm.start(KIVO_VM_BINARY, {"main.kxr"});
    if (!vm.waitForStarted(10000)) return 1;
    QElapsedTimer wait;
    wait.start();
    while (!window.Connected() && wait.elapsed() < 20000) app.processEvents(QEventLoop::AllEvents, 10);
    if (!window.Connected()) {
        std::fprintf(stderr, "the window never found the program's block\n");
        return 1;
    }
    // A second to settle, then 10 s measured; the event loop sleeps between events.
    auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1000);
    const long refreshes = window.RefreshCount();
    const double cpu = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(10000);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double fps = (window.RefreshCount() - refreshes) / seconds;
    const double percent = (CpuSeconds() - cpu) / seconds * 100;

    sim::put16(window.Link().View(), sim::pin_at(33) + sim::kPinAnalog, 7);
    vm.waitForFinished(10000);
    shm_unlink(name.c_str());
    std::printf("gpio.window.fps %.1f fps\n", fps);
    std::printf("gpio.window.cpu %.1f percent\n", percent);
    return 0;
}
