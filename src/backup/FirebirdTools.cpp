#include "FirebirdTools.h"

using namespace Qt::StringLiterals;

QProcessEnvironment FirebirdTools::withAccount(const QString &user, const QString &password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ISC_USER"_s, user);
    environment.insert(u"ISC_PASSWORD"_s, password);
    return environment;
}

bool FirebirdTools::validationFoundErrors(const QString &gfixOutput)
{
    return gfixOutput.contains(u"Summary of validation errors"_s);
}
