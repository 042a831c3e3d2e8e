#pragma once

#include <QString>

// Turns the English texts of the database, data-packet, DataSnap and
// socket layers into the one Chinese message the user sees, by an ordered
// table of patterns: the first pattern found in the message (ignoring the
// case of ASCII letters) decides. Connection failures come as questions
// that offer to reconnect.
class ErrorTranslation
{
public:
    struct Message
    {
        // 1 to 23, the table's row that matched.
        int rule = 0;
        // A Yes/No question with No as default; Yes reconnects.
        bool offersReconnect = false;
        QString text;
    };

    static Message translate(const QString &message);
};
