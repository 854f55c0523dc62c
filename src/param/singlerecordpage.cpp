#include "singlerecordpage.h"

#include "paramrecord.h"



SingleRecordPage::SingleRecordPage(const Layout &layout) : m_layout(layout), m_record(layout.size, 0)
{
    paramrec::put<int32_t>(m_record.data(), 0, int32_t(layout.size));
}

void SingleRecordPage::onRecord(const void *record, void *user)
{
    auto *self = static_cast<SingleRecordPage *>(user);
    if (self->m_filling && record)
        std::memcpy(self->m_filling->data(), record, self->m_filling->size());
}

std::string SingleRecordPage::readRecord(int32_t paramType, std::vector<uint8_t> &record, Read form, bool defaults)
{
    std::fill(record.begin(), record.end(), 0);
    paramrec::put<int32_t>(record.data(), 0, int32_t(record.size()));
    ParamRequest r{};
    r.ParamType = paramType;
    int result;
    if (form == Read::Buffer) {
        r.Data = record.data();
        r.Count = int64_t(record.size());
        result = defaults ? YdNetQueryDefaultParamEx(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                          : YdNetQueryParamEx(sessionHandle(), &r);
        // A refused read of the current values leaves the zeroed record: no
        // settings of the device to show.
        if (result == 2 && !defaults)
            return kNoRight;
    } else {
        const ChannelMask mask = paramrec::allChannels();
        r.Input = &mask;
        r.HeadSize = int64_t(record.size());
        r.HeadCallback = &SingleRecordPage::onRecord;
        r.User = this;
        m_filling = &record;
        result = defaults ? YdNetQueryDefaultParam(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                          : YdNetQueryParam(sessionHandle(), &r);
        m_filling = nullptr;
        // Only the current-values call of this form tells a refusal apart.
        if (result == 2 && !defaults)
            return kNoRight;
    }
    return result == 0 ? kErr : std::string();
}

std::string SingleRecordPage::query(bool defaults)
{
    const std::string failed =
        readRecord(m_layout.paramType, m_record, m_layout.read, defaults && m_layout.defaults == Defaults::Own);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    paramcodec::render(m_layout.table, m_record.data(), m_record.size(), json);
    renderMore(json);
    return replyText(json);
}

int32_t SingleRecordPage::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    // Every value is checked before the page's record changes.
    std::vector<uint8_t> record = m_record;
    if (!paramcodec::write(m_layout.table, v, record.data(), record.size()))
        return 0;
    const int32_t more = writeMore(v, record);
    if (more != 1)
        return more;
    // The SDK sends as many bytes as the size word says: the word a device
    // put in its record would send whatever lies past the page's own.
    paramrec::put<int32_t>(record.data(), 0, int32_t(m_layout.size));
    m_record = std::move(record);
    return paramrec::sendRecord(sessionHandle(), m_layout.paramType, m_record.data());
}
