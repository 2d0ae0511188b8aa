// A Qt style plugin of the kind any user can write: loaded into a Qt program
// through QT_PLUGIN_PATH and QT_STYLE_OVERRIDE, it runs with whatever rights
// that program holds. It writes the program's effective capability set, the
// line "CapEff: ..." of /proc/self/status, to the file that the environment
// variable ADDRIX_CAPABILITY_PROBE_OUTPUT names, and then hands out Fusion.
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string EffectiveCapabilities() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) return line;
    }
    return "CapEff: unreadable";
}

}  // namespace

class CapabilityProbeStyle : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "capability-probe.json")

public:
    QStyle* create(const QString&) override {
        if (const char* output = std::getenv("ADDRIX_CAPABILITY_PROBE_OUTPUT")) {
            std::ofstream(output) << EffectiveCapabilities() << '\n';
        }
        return new QProxyStyle(QStyleFactory::create("Fusion"));
    }
};

#include "CapabilityProbeStyle.moc"
