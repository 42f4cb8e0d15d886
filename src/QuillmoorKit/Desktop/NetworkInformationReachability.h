#pragma once

#include "App/Reachability.h"

#include <QNetworkInformation>
#include <QObject>

#include <optional>

namespace quillmoor {

// Reachability from Qt's network information (NetworkManager or GLib's network monitor). Without a
// backend that can tell reachability, no report ever comes. A backend that cannot tell yet
// ("unknown") reports nothing until it can; a local-only or site-only network counts as a path,
// like any connected interface.
class NetworkInformationReachability final : public Reachability {
    Q_OBJECT

public:
    explicit NetworkInformationReachability(QObject* parent = nullptr);

    void start() override;

    // The report for a reachability level; nullopt for one that says nothing.
    static std::optional<bool> isOnline(QNetworkInformation::Reachability reachability);

private:
    void report(QNetworkInformation::Reachability reachability);

    bool m_started = false;
};

} // namespace quillmoor
