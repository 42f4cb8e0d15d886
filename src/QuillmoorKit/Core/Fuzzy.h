#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// How well one typed word matches a name (project, client, task or a web-app page word). It forgives
// case, accents, punctuation, one missing, extra or changed letter, two swapped letters, initials and
// names typed as one run-together word. Scores run from 0 to 1. Texts are compared as Unicode scalars.
namespace quillmoor::Fuzzy {

// The matching form: accents dropped, lower case, only ASCII digits and letters with single spaces
// where anything else stood between them ("Café Déjà-vu" becomes "cafe deja vu").
QString normalize(const QString& text);

// The words of the matching form; none when it is empty.
QStringList words(const QString& text);

// Bounded optimal-string-alignment distance (a swap of two neighbours costs 1). Any distance above
// `max` is reported as `max` + 1, and the table is abandoned as soon as a whole row exceeds `max`.
int editDistance(const QString& a, const QString& b, int max);

// Similarity of a typed word (matching form, no spaces) to one word of a name (matching form).
double wordScore(const QString& q, const QString& w);

// Similarity of a typed token to a whole name.
double tokenScore(const QString& token, const QString& field);

// A name prepared once so that many typed words can be scored against it without normalising it again;
// `tokenScore(query(token), Field(name))` equals `tokenScore(token, name)`.
struct Field {
    Field() = default;
    explicit Field(const QString& text);

    std::vector<std::string> words; // the matching form's words (ASCII)
    std::string initials; // the first letter of every word, in order
    std::string joined; // the words with no separator
};

// The matching form of `text` as ASCII bytes.
std::string matchingForm(const QString& text);

// A typed token as tokenScore reads it: its matching form with every space removed.
std::string query(const QString& token);

double tokenScore(std::string_view query, const Field& field);

} // namespace quillmoor::Fuzzy
