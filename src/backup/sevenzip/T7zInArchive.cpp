/*
 * Opens an archive through the library's IInArchive handler, answers questions about its entries
 * and decodes one entry at a time. OpenFile has to succeed before the other calls mean anything;
 * it keeps the stream in m_input, which also tells the destructor that there is something to
 * close. Property is the common path for entry data, and its callers check the variant's type
 * before reading it. Library codes, item verdicts and exceptions from callbacks all reach the
 * caller as C++ exceptions.
 */
#include "backup/sevenzip/T7zInArchive.h"

#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/PropVariant.h"
#include "backup/sevenzip/SysString.h"
#include "backup/sevenzip/T7zOpenCallback.h"

#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Headers come first in a 7z archive; nothing before them to skip.
constexpr SevenZip::UInt64 MaxCheckStartPosition = 0;

// Results without a text of their own show their number, including -1 when the library never
// reported one.
QString operationFailure(SevenZip::Int32 aResult)
{
    switch (aResult) {
    case SevenZip::OperationResult::CrcError:
        return u"压缩文件校验失败（CRC 错误）"_s;
    case SevenZip::OperationResult::DataError:
        return u"压缩文件的数据已损坏"_s;
    case SevenZip::OperationResult::UnexpectedEnd:
        return u"压缩文件不完整"_s;
    case SevenZip::OperationResult::UnsupportedMethod:
        return u"压缩文件使用了不支持的压缩方法"_s;
    case SevenZip::OperationResult::WrongPassword:
        return u"压缩文件已加密"_s;
    default:
        return u"解压检验失败（结果 %1）"_s.arg(aResult);
    }
}

} // namespace

// CreateObject's untyped result may be cast to IInArchive because that same interface's Iid was
// requested; the two have to change together.
T7zInArchive::T7zInArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId)
    : T7zArchive(aLibraryFile, aClassId)
    , m_handler(static_cast<SevenZip::IInArchive *>(CreateObject(aClassId, SevenZip::IInArchive::Iid)))
{
}

// The handler lets go of the file, and both go before the library.
T7zInArchive::~T7zInArchive()
{
    // Members are destroyed in reverse order, m_input before m_handler, so Close has to run here
    // while this object still holds the stream.
    if (m_input)
        m_handler->Close();
}

void T7zInArchive::OpenFile(const QString &aFileName)
{
    ComPtr<T7zStream> input;
    const SevenZip::HRESULT opened = T7zStream::Open(aFileName, input);
    // Failure codes have the top bit set and are negative as an HRESULT.
    if (opened < 0)
        throw Exception(u"无法读取压缩文件 %1：%2"_s.arg(aFileName, SysErrorMessage(opened)));
    const ComPtr<T7zOpenCallback> callback = T7zOpenCallback::Create();
    const SevenZip::HRESULT result
        = m_handler->Open(static_cast<SevenZip::IInStream *>(input.get()), &MaxCheckStartPosition, callback.get());
    // Tested before the general checks: the callback aborts when asked for a password, and the
    // bare code would not tell the user why.
    if (result != SevenZip::Result::Ok && callback->PasswordWasAsked())
        throw Exception(u"%1 的文件列表已加密（需要密码），无法解压"_s.arg(QFileInfo(aFileName).fileName()));
    if (result == SevenZip::Result::False)
        throw Exception(u"%1 不是有效的 7z 压缩文件"_s.arg(QFileInfo(aFileName).fileName()));
    OleCheck(result);
    // Stored only after success; on a throw above, the local pointer drops the stream.
    m_input = std::move(input);
}

std::uint32_t T7zInArchive::NumberOfItems() const
{
    SevenZip::UInt32 count = 0;
    OleCheck(m_handler->GetNumberOfItems(&count));
    return count;
}

SevenZip::PROPVARIANT T7zInArchive::Property(std::uint32_t aIndex, SevenZip::PROPID aPropId) const
{
    SevenZip::PROPVARIANT value{};
    OleCheck(m_handler->GetProperty(aIndex, aPropId, &value));
    return value;
}

QString T7zInArchive::ItemPath(std::uint32_t aIndex) const
{
    SevenZip::PROPVARIANT value = Property(aIndex, SevenZip::PropId::Path);
    // An entry without a name of type Bstr yields an empty path; the variant is cleared either
    // way, after the text has been copied.
    const QString path = value.vt == SevenZip::VarType::Bstr ? SysString::ToQString(value.bstrVal) : QString();
    PropVariant::Clear(value);
    return path;
}

std::uint64_t T7zInArchive::ItemSize(std::uint32_t aIndex) const
{
    const SevenZip::PROPVARIANT value = Property(aIndex, SevenZip::PropId::Size);
    // A missing size also reads as 0, so 0 does not prove that the entry is empty.
    return value.vt == SevenZip::VarType::UInt64 ? value.uhVal : 0;
}

bool T7zInArchive::BoolProperty(std::uint32_t aIndex, SevenZip::PROPID aPropId) const
{
    const SevenZip::PROPVARIANT value = Property(aIndex, aPropId);
    // True is -1 in a variant, hence the comparison with VariantFalse and not with 1.
    return value.vt == SevenZip::VarType::Bool && value.boolVal != SevenZip::VariantFalse;
}

bool T7zInArchive::ItemIsDirectory(std::uint32_t aIndex) const
{
    return BoolProperty(aIndex, SevenZip::PropId::IsDir);
}

bool T7zInArchive::ItemIsEncrypted(std::uint32_t aIndex) const
{
    return BoolProperty(aIndex, SevenZip::PropId::Encrypted);
}

std::uint64_t T7zInArchive::ExtractItem(std::uint32_t aIndex, T7zExtractCallback::Sink aSink,
                                        T7zExtractCallback::ProgressCallback aProgress)
{
    ComPtr<T7zExtractCallback> callback = T7zExtractCallback::Create(std::move(aSink), std::move(aProgress));
    const SevenZip::HRESULT result = m_handler->Extract(&aIndex, 1, SevenZip::ExtractMode::Extract, callback.get());
    // Comes before the check of result, which would otherwise replace the original exception with
    // a mere error code.
    if (const std::exception_ptr failure = callback->TakeFailure())
        std::rethrow_exception(failure);
    OleCheck(result);
    // A successful call is not enough: with result Ok and a verdict of 3 (CrcError), this throws
    // the CRC message. The sink may have received bytes by then, so its output counts only once
    // this method returns.
    if (callback->OperationResult() != SevenZip::OperationResult::Ok)
        throw Exception(operationFailure(callback->OperationResult()));
    return callback->BytesWritten();
}
