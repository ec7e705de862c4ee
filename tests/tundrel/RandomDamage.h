#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// A request body with one to three of its bytes replaced, put in or taken out at random, the
// new bytes drawn from `alphabet`: the inputs a broken phone app (or an attacker) makes of a
// good body.
inline QByteArray damaged(QByteArray body, const QByteArray& alphabet, QRandomGenerator& random) {
    const int edits = 1 + int(random.bounded(3));
    for (int e = 0; e < edits && !body.isEmpty(); ++e) {
        const int at = int(random.bounded(body.size()));
        const char c = alphabet.at(int(random.bounded(alphabet.size())));
        switch (random.bounded(3)) {
        case 0: body[at] = c; break;
        case 1: body.insert(at, c); break;
        default: body.remove(at, 1);
        }
    }
    return body;
}
