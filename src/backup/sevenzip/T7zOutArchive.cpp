#include "backup/sevenzip/T7zOutArchive.h"

#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/PropVariant.h"
#include "backup/sevenzip/SysString.h"
#include "backup/sevenzip/T7zStream.h"
#include "backup/sevenzip/T7zUpdateCallback.h"

#include <QFile>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The property values of one SetProperties call, BSTRs included; the
// handler copies what it keeps, so they are freed after the call.
class PropertyValues
{
public:
    PropertyValues() = default;
    ~PropertyValues()
    {
        for (SevenZip::PROPVARIANT &value : m_values)
            PropVariant::Clear(value);
    }
    PropertyValues(const PropertyValues &) = delete;
    PropertyValues &operator=(const PropertyValues &) = delete;

    void Append(const T7zPropertyValue &aValue)
    {
        // Room first: a converted value must not be lost, with its BSTR.
        m_values.reserve(m_values.size() + 1);
        m_values.push_back(std::visit([](const auto &value) { return Convert(value); }, aValue));
    }
    const SevenZip::PROPVARIANT *Data() const { return m_values.data(); }

private:
    static SevenZip::PROPVARIANT Convert(std::monostate) { return {}; }
    static SevenZip::PROPVARIANT Convert(bool aValue) { return PropVariant::FromBool(aValue); }
    static SevenZip::PROPVARIANT Convert(std::uint32_t aValue) { return PropVariant::FromUInt32(aValue); }
    static SevenZip::PROPVARIANT Convert(std::uint64_t aValue) { return PropVariant::FromUInt64(aValue); }
    static SevenZip::PROPVARIANT Convert(const QString &aValue) { return PropVariant::FromString(aValue); }

    std::vector<SevenZip::PROPVARIANT> m_values;
};

} // namespace

T7zOutArchive::T7zOutArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId)
    : T7zArchive(aLibraryFile, aClassId)
    , m_handler(static_cast<SevenZip::IOutArchive *>(CreateObject(aClassId, SevenZip::IOutArchive::Iid)))
{
}

// The handler goes before the base class unloads the library.
T7zOutArchive::~T7zOutArchive() = default;

void T7zOutArchive::AddFile(const QString &aSourceFile, const QString &aEntryPath)
{
    QString path = aEntryPath;
    path.replace(u'\\', u'/');
    if (std::optional<T7zBatchItem> item = T7zBatchItem::FromFile(aSourceFile, path))
        m_items.push_back(std::move(*item));
}

void T7zOutArchive::SetProperty(const QString &aName, T7zPropertyValue aValue)
{
    for (auto &[name, value] : m_properties) {
        // The handler compares property names without regard to case.
        if (name.compare(aName, Qt::CaseInsensitive) == 0) {
            value = std::move(aValue);
            return;
        }
    }
    m_properties.emplace_back(aName, std::move(aValue));
}

void T7zOutArchive::SetProgressCallback(ProgressCallback aProgress)
{
    m_progress = std::move(aProgress);
}

void T7zOutArchive::SaveToFile(const QString &aFileName)
{
    ApplyProperties();
    ComPtr<T7zUpdateCallback> callback = T7zUpdateCallback::Create(m_items, m_progress);
    ComPtr<T7zStream> output = T7zStream::Create(aFileName);
    const SevenZip::HRESULT result
        = m_handler->UpdateItems(static_cast<SevenZip::IOutStream *>(output.get()),
                                 static_cast<SevenZip::UInt32>(m_items.size()), callback.get());
    const std::exception_ptr failure = callback->TakeFailure();
    // The library has let go of both by now; this closes the file.
    callback.reset();
    output.reset();
    if (result >= 0 && !failure)
        return;
    // What is left is a truncated archive, or the start of one.
    QFile::remove(aFileName);
    if (failure)
        std::rethrow_exception(failure);
    OleCheck(result);
}

// One SetProperties call with everything: each call resets the handler to
// its defaults first, so settings made in separate calls would be lost.
// "tc" stores the creation time, which the 7z handler leaves out unless
// asked.
void T7zOutArchive::ApplyProperties()
{
    std::vector<std::pair<QString, T7zPropertyValue>> properties = m_properties;
    const bool hasCreationTime = std::any_of(properties.cbegin(), properties.cend(), [](const auto &property) {
        return property.first.compare(u"tc"_s, Qt::CaseInsensitive) == 0;
    });
    if (!hasCreationTime)
        properties.emplace_back(u"tc"_s, true);

    std::vector<std::wstring> names;
    std::vector<const wchar_t *> namePointers;
    PropertyValues values;
    names.reserve(properties.size());
    for (const auto &[name, value] : properties) {
        names.push_back(SysString::WideUnits(name));
        namePointers.push_back(names.back().c_str());
        values.Append(value);
    }
    SevenZip::HRESULT result = SevenZip::Result::Ok;
    const ComPtr<SevenZip::ISetProperties> setter = m_handler.query<SevenZip::ISetProperties>(result);
    OleCheck(result);
    OleCheck(
        setter->SetProperties(namePointers.data(), values.Data(), static_cast<SevenZip::UInt32>(namePointers.size())));
}
