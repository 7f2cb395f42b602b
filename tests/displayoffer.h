#ifndef DISPLAYOFFER_H
#define DISPLAYOFFER_H

#include <QDir>
#include <QHostAddress>
#include <QLibraryInfo>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>

#include <memory>

// What a machine offers run.sh for a display, when it offers none Qt can
// use: no display at all, an X display that refuses the connection, one
// that takes it and never answers, or only a Wayland display, for which
// Debian's Qt has no plugin.
enum class Display { None, Refused, Silent, WaylandOnly };
Q_DECLARE_METATYPE(Display)

// The X displays are on the loopback interface, by TCP: the port of the
// display's number is listened on, without a word ever said, while the
// object lives when the display is to be silent, and is free when it is to
// refuse.
class OfferedDisplay
{
public:
    explicit OfferedDisplay(Display display)
        : m_display(display)
    {
        if (display != Display::Refused && display != Display::Silent)
            return;
        for (m_number = 50; m_number < 100; ++m_number) {
            m_server = std::make_unique<QTcpServer>();
            if (m_server->listen(QHostAddress::LocalHost, quint16(6000 + m_number)))
                break;
        }
        if (display == Display::Refused)
            m_server.reset();
    }

    // Whether the display stands for none on this machine: a Wayland display
    // does only while Qt has no plugin for it.
    bool standsForNone() const
    {
        if (m_display != Display::WaylandOnly)
            return true;
        const QDir platforms(
            QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        return platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
    }

    // `environment` with this display in place of whatever it named.
    void applyTo(QProcessEnvironment &environment) const
    {
        for (const char *name :
            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        if (m_display == Display::Refused || m_display == Display::Silent)
            environment.insert(
                QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(m_number));
        if (m_display == Display::WaylandOnly)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    }

private:
    Display m_display;
    int m_number = 0;
    std::unique_ptr<QTcpServer> m_server;
};

#endif // DISPLAYOFFER_H
