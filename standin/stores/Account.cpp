/*
 * Builds the login text by enciphering the password directly followed by the name.
 */
#include "stores/Account.h"

#include "common/TQivSystem.h"

QString Account::loginCipherText(const QString &name, const QString &password, const QString &cipherKey)
{
    return TQivSystem().PowerEncry(password + name, cipherKey);
}
