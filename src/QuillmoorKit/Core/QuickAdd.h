#pragma once

#include "Core/EntryDraft.h"

#include <QString>

#include <variant>

namespace quillmoor {

// What one quick-add sentence asks for.
struct QuickAdd {
    // Open a page of the web app.
    struct Navigate {
        QString to; // a path of the web app, starting with "/"
        QString label; // the page's display name
        bool operator==(const Navigate&) const = default;
    };
    // A "go to" sentence whose place matches no page or project.
    struct UnknownPlace {
        QString place; // as typed, trimmed
        bool operator==(const UnknownPlace&) const = default;
    };
    struct NewClient {
        QString name; // outer quotes removed
        bool operator==(const NewClient&) const = default;
    };
    // Log time or start a timer.
    struct Entry {
        EntryDraft draft;
        bool operator==(const Entry&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    // Stop the running timer.
    struct Stop {
        bool operator==(const Stop&) const = default;
    };

    std::variant<Navigate, UnknownPlace, NewClient, Entry, Empty, Stop> value;

    static QuickAdd navigate(QString to, QString label) { return { Navigate { std::move(to), std::move(label) } }; }
    static QuickAdd unknownPlace(QString place) { return { UnknownPlace { std::move(place) } }; }
    static QuickAdd newClient(QString name) { return { NewClient { std::move(name) } }; }
    static QuickAdd entry(EntryDraft draft) { return { Entry { std::move(draft) } }; }
    static QuickAdd empty() { return { Empty {} }; }
    static QuickAdd stop() { return { Stop {} }; }

    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

    bool operator==(const QuickAdd&) const = default;
};

} // namespace quillmoor
