#pragma once

#include <QString>
#include <optional>

// Two network namespaces joined by a veth pair, made for one test: the
// test's main thread works in the near one (where the host under test
// listens), a phone's socket is made in the far one, and cut() takes the
// far end down, so that whatever the host sends is lost without a word:
// a phone whose Wi-Fi dropped. Needs root and `ip`; whatever was made is
// removed again by the destructor.
class NamespaceLink {
public:
    // Why the link cannot be made here, or none when it can.
    static std::optional<QString> unavailable();

    NamespaceLink();
    ~NamespaceLink();
    NamespaceLink(const NamespaceLink&) = delete;
    NamespaceLink& operator=(const NamespaceLink&) = delete;

    bool ready() const { return _ready; }
    // The near end's address, where the host is reached from the far end.
    static constexpr const char* nearAddress = "10.201.0.1";

    // The far end's address, where a phone's own server listens.
    static constexpr const char* farAddress = "10.201.0.2";

    // A socket connected from the far namespace to nearAddress:port, or -1.
    int connectFromFar(quint16 port) const;

    // A socket listening in the far namespace on farAddress, on a port the
    // system picks, or -1.
    int listenInFar() const;

    // Takes the far end of the link down: nothing crosses it any more.
    void cut();

private:
    bool run(const QStringList& arguments) const;
    bool enter(const QString& name) const;
    int _socketInFar() const;

    QString _near;
    QString _far;
    QString _farLink;
    int _original = -1;
    bool _ready = false;
};
