#include "methods/ServerMethodTable.h"

#include "common/Exception.h"

#include "methods/ReceivedUpload.h"
#include "methods/TClientRule.h"
#include "methods/TLogRule.h"
#include "methods/TUpdateRule.h"

using namespace Qt::StringLiterals;

namespace {

using Parameter = ServerMethod::Parameter;

Parameter in(DbxDataType type, const QString &name)
{
    return {type, DbxDirection::In, name};
}

Parameter out(DbxDataType type, const QString &name)
{
    return {type, DbxDirection::Out, name};
}

Parameter result(DbxDataType type)
{
    return {type, DbxDirection::Return, u"ReturnParameter"_s};
}

QString text(const MethodValue &value)
{
    const QString *string = std::get_if<QString>(&value);
    return string ? *string : QString();
}

bool updateFile(MethodScope scope, const MethodValue &value)
{
    const auto *upload = std::get_if<std::shared_ptr<ReceivedUpload>>(&value);
    if (!upload || !*upload)
        throw Exception(u"上传数据为空"_s);
    return TUpdateRule(scope).UpdateFile(**upload);
}

void checkUser(MethodScope scope, MethodValues &values)
{
    QString message;
    int remainDay = 0;
    QDateTime date;
    values[6]
        = TClientRule(scope).CheckUser(text(values[0]), text(values[1]), text(values[2]), message, remainDay, date);
    values[3] = message;
    values[4] = std::int64_t{remainDay};
    values[5] = date;
}

void getTodayUploadTimes(MethodScope scope, MethodValues &values)
{
    int automatic = 0;
    int manual = 0;
    TLogRule(scope).GetTodayUploadTimes(text(values[0]), automatic, manual);
    values[1] = std::int64_t{automatic};
    values[2] = std::int64_t{manual};
}

std::vector<ServerMethod> buildTable()
{
    using enum DbxDataType;
    return {
        {u"TClientRule.CheckUser"_s,
         {in(WideString, u"aUser"_s), in(WideString, u"aPassword"_s), in(WideString, u"aHDid"_s),
          out(WideString, u"oMessage"_s), out(Int32, u"oRemainDay"_s), out(DateTime, u"aDate"_s), result(Boolean)},
         checkUser},
        {u"TClientRule.GetByUserName"_s,
         {in(WideString, u"aUserName"_s), result(Variant)},
         [](MethodScope scope, MethodValues &values) {
             values[1] = TClientRule(scope).GetByUserName(text(values[0]));
         }},
        {u"TClientRule.GetCurDateTime"_s,
         {result(DateTime)},
         [](MethodScope scope, MethodValues &values) { values[0] = TClientRule(scope).GetCurDateTime(); }},
        {u"TUpdateRule.UpdateFile"_s,
         {in(Variant, u"aFileData"_s), result(Boolean)},
         [](MethodScope scope, MethodValues &values) { values[1] = updateFile(scope, values[0]); },
         [](MethodScope scope, DataPacketInput &packet) -> MethodValue {
             return std::make_shared<ReceivedUpload>(TUpdateRule(scope).receive(packet));
         }},
        {u"TLogRule.GetTodayUploadTimes"_s,
         {in(WideString, u"aUserName"_s), out(Int32, u"oAutoCount"_s), out(Int32, u"oHandCount"_s)},
         getTodayUploadTimes},
        {u"TLogRule.GetVByUserName"_s,
         {in(WideString, u"aUserName"_s), result(Variant)},
         [](MethodScope scope, MethodValues &values) { values[1] = TLogRule(scope).GetVByUserName(text(values[0])); }},
    };
}

} // namespace

const std::vector<ServerMethod> &ServerMethodTable::methods()
{
    static const std::vector<ServerMethod> table = buildTable();
    return table;
}

const ServerMethod *ServerMethodTable::find(const QString &name)
{
    for (const ServerMethod &method : methods()) {
        if (method.name.compare(name, Qt::CaseInsensitive) == 0)
            return &method;
    }
    return nullptr;
}
