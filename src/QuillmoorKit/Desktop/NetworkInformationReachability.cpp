/*
 * Turns Qt's network reachability into online or offline reports. start() loads a backend that can
 * tell reachability, then each change and one first reading go through report(). report() maps the
 * level with isOnline() and emits changed only for a level that says something. Once a start has
 * succeeded, later calls do nothing; when no backend loads, nothing is connected and a later call
 * tries again.
 */
#include "Desktop/NetworkInformationReachability.h"

namespace quillmoor {

NetworkInformationReachability::NetworkInformationReachability(QObject* parent)
    : Reachability(parent)
{
}

void NetworkInformationReachability::start()
{
    // m_started keeps a second call from connecting the signal twice and sending a second first
    // reading.
    if (m_started || !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return;
    m_started = true;
    // Queued both ways: the first report comes after start() has returned, and a backend that
    // signals from another thread still reports on ours.
    connect(
        information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) { report(reachability); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The instance is looked up again when the queued call runs, not captured at start().
            if (QNetworkInformation* current = QNetworkInformation::instance())
                report(current->reachability());
        },
        Qt::QueuedConnection);
}

std::optional<bool> NetworkInformationReachability::isOnline(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    // Reached only for a level outside the listed cases, which is left unreported like Unknown.
    return std::nullopt;
}

void NetworkInformationReachability::report(QNetworkInformation::Reachability reachability)
{
    if (const std::optional<bool> online = isOnline(reachability))
        Q_EMIT changed(*online);
}

} // namespace quillmoor
