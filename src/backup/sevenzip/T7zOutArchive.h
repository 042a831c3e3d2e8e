#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"
#include "backup/sevenzip/T7zArchive.h"
#include "backup/sevenzip/T7zBatchItem.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

// A handler property value; the handler accepts only the exact type it
// expects (a level "X" as UInt32, a method "0" as text, "tc" as bool).
using T7zPropertyValue = std::variant<std::monostate, bool, std::uint32_t, std::uint64_t, QString>;

// Writes a new archive of the files added, in the handler's format.
class T7zOutArchive : public T7zArchive
{
public:
    // done and total are bytes of input; returning false cancels.
    using ProgressCallback = std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)>;

    // Creates the format handler; throws with the system's text when the
    // library has none for aClassId.
    T7zOutArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId);
    ~T7zOutArchive() override;

    // Adds aSourceFile as aEntryPath ('\' taken as a folder separator). A
    // source that is not an existing file adds nothing and is no error:
    // the caller decides what a missing file means.
    void AddFile(const QString &aSourceFile, const QString &aEntryPath);
    const std::vector<T7zBatchItem> &Items() const { return m_items; }

    // Kept until SaveToFile; a second value for a name replaces the first.
    void SetProperty(const QString &aName, T7zPropertyValue aValue);
    // Called on the thread that runs SaveToFile; an exception it throws
    // cancels the archive and leaves SaveToFile.
    void SetProgressCallback(ProgressCallback aProgress);

    // Creates or replaces aFileName with the archive. On any failure the
    // file is deleted and an Exception carries the reason.
    void SaveToFile(const QString &aFileName);

private:
    void ApplyProperties();

    ComPtr<SevenZip::IOutArchive> m_handler;
    std::vector<T7zBatchItem> m_items;
    std::vector<std::pair<QString, T7zPropertyValue>> m_properties;
    ProgressCallback m_progress;
};
