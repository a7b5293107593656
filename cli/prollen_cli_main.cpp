// prollen-cli: runs any Prollen screen's buttons, or a menu command, without a
// window and prints JSON.
#include <QCoreApplication>
#include <QTextStream>

#include "cli/DemoBus.h"
#include "cli/core/CliRunner.h"
#include "common/platform/SettingsStore.h"
#include "common/screen/Fields.h"
#include "prollen/app/screens/ProllenCatalog.h"
#include "prollen/app/screens/ProllenLink.h"
#include "prollen/app/screens/Startup.h"
#include "prollen/link/ProllenComm.h"

namespace {

// The program's start without its port: the port opens before the first pass that
// talks to the meter, never for --list, a screen that only moves values or an
// unknown screen.
class ProllenAttachment final : public cli::Attachment {
public:
    ProllenAttachment(cli::LinkSetup& setup, std::unique_ptr<cli::DemoBus> bus)
        : m_bus(std::move(bus)),
          m_link(setup.demo && !m_bus ? prollen::ProllenLink::Line::SimulatedMeter
                                      : prollen::ProllenLink::Line::System,
                 setup.settings, setup.host, setup.clock) {
        prollen::WriteFirstStartKeys(m_link.comm());
        // The demo meter answers at the address the settings hold.
        if (setup.demo && setup.demoAddresses.size() == 1)
            setup.settings.setOverride(prollen::kSection, QStringLiteral("DEVICE"),
                                       setup.demoAddresses.front());
    }
    prollen::CProllenComm& comm() { return m_link.comm(); }
    prollen::ProllenLink& link() { return m_link; }

    bool openLine(QString& error) override {
        if (m_link.comm().OpenPort()) return true;
        error = m_link.comm().port().lastError();
        if (error.isEmpty()) error = QStringLiteral("the port refused its line settings");
        return false;
    }

private:
    std::unique_ptr<cli::DemoBus> m_bus;  // several demo meters on one line, or none
    prollen::ProllenLink m_link;
};

// A menu command named alone runs: "prollen-cli 广播较时" presses its one button.
QString commandOf(const QString& screenName) {
    for (const prollen::MenuItem& item : prollen::ProllenMenu()) {
        if (item.kind != prollen::MenuItem::Kind::Command) continue;
        const QString path = screen::stripAccessKey(item.menu) + QLatin1Char('/') + item.caption;
        if (screen::captionMatches(item.caption, screenName) ||
            screen::captionMatches(path, screenName))
            return item.caption;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    cli::reserveStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(prollen::kProgram);
    QCoreApplication::setApplicationVersion(QStringLiteral(QP_VERSION));
    ProllenAttachment* attached = nullptr;
    const cli::Program program{
        .name = QStringLiteral("prollen-cli"),
        .settingsName = prollen::kProgram,
        .section = prollen::kSection,
        .ports = 4,  // the port numbers the link opens
        .attach = [&attached](cli::LinkSetup& setup,
                              QString& error) -> std::unique_ptr<cli::Attachment> {
            if (!setup.port.isEmpty() &&
                !cli::overridePort(setup.settings, prollen::kSection, QStringLiteral("COMPORT"),
                                   setup.port, error))
                return nullptr;
            std::unique_ptr<cli::DemoBus> bus;
            if (setup.demo && setup.demoAddresses.size() > 1) {
                bus = std::make_unique<cli::DemoBus>(QStringLiteral("prollen"), setup.demoAddresses);
                const QString device = bus->start(error);
                if (device.isEmpty() || !cli::overridePort(setup.settings, prollen::kSection,
                                                           QStringLiteral("COMPORT"), device, error))
                    return nullptr;
            }
            auto attachment = std::make_unique<ProllenAttachment>(setup, std::move(bus));
            attached = attachment.get();
            return attachment;
        },
        .catalog = [&attached]() -> std::unique_ptr<screen::ScreenCatalog> {
            auto catalog = std::make_unique<prollen::ProllenCatalog>(attached->comm());
            attached->link().followPersonas(*catalog);
            return catalog;
        },
        .soleCommand = commandOf,
        .scanPreamble = 0,  // Prollen sends no FE bytes by default (PRECHAR 0)
    };
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::runCli(program, app.arguments().mid(1), out, err);
}
