#include "platform/shell/NotifyAreaSystemTray.h"

#include "platform/shell/NotifyIcon.h"

#include <QCoreApplication>
#include <QPixmap>

NotifyAreaSystemTray::~NotifyAreaSystemTray()
{
    for (auto &[key, trayIcon] : m_icons)
        delete trayIcon.data();
}

bool NotifyAreaSystemTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::vector<std::uint32_t> NotifyAreaSystemTray::mouseMessagesFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    default:
        return {};
    }
}

void NotifyAreaSystemTray::apply(QSystemTrayIcon &trayIcon, const Icon &icon)
{
    // Each modify carries the image and the tip; only what changed is handed
    // on, so the panel redraws an icon once per new picture.
    QIcon image = icon.icon;
    if (image.isNull()) {
        // The shell shows an empty slot for an icon without image; Qt shows nothing at all.
        if (m_blank.isNull()) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            m_blank = QIcon(pixmap);
        }
        image = m_blank;
    }
    if (trayIcon.icon().cacheKey() != image.cacheKey())
        trayIcon.setIcon(image);
    if (trayIcon.toolTip() != icon.tip)
        trayIcon.setToolTip(icon.tip);
}

void NotifyAreaSystemTray::show(int key, const Icon &icon)
{
    // Parented to the application so that it goes before the application does.
    auto *trayIcon = new QSystemTrayIcon(QCoreApplication::instance());
    apply(*trayIcon, icon);
    QObject::connect(trayIcon, &QSystemTrayIcon::activated, trayIcon, [key](QSystemTrayIcon::ActivationReason reason) {
        for (std::uint32_t message : mouseMessagesFor(reason))
            deliverMouseMessage(key, message);
    });
    m_icons[key] = trayIcon;
    trayIcon->show();
}

void NotifyAreaSystemTray::update(int key, const Icon &icon)
{
    auto it = m_icons.find(key);
    if (it != m_icons.end() && it->second)
        apply(*it->second, icon);
}

void NotifyAreaSystemTray::remove(int key)
{
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        return;
    if (QSystemTrayIcon *trayIcon = it->second) {
        trayIcon->hide();
        // The removal may come from a handler of this icon's own click.
        trayIcon->deleteLater();
    }
    m_icons.erase(it);
}

bool NotifyAreaSystemTray::isShown(int key) const
{
    auto it = m_icons.find(key);
    return it != m_icons.end() && it->second && it->second->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool NotifyAreaSystemTray::bringToForeground(QWidget *window)
{
    if (!window || !window->isVisible())
        return false;
    window->raise();
    window->activateWindow();
    return true;
}
