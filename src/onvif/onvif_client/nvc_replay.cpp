// Imaging focus, recording search and replay URIs.

#include "nvc_call.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The checks of the focus operations: a context, its profiles and an imaging
// service address.
bool focus_ready(const nvc_dev *dev, const char *op) {
    // dev is tested by itself first because the next condition reads through it. op puts the name
    // of the calling operation in the log line.
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, (const void *)dev);
        return false;
    }
    if (!dev->capabilities || !dev->profile_tn || !nvc_has_text(dev->capabilities->imaging->xaddr, 1)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return false;
    }
    return true;
}

} // namespace

void nvc_video_source_token(const nvc_dev *dev, int channel, char out[64]) {
    out[0] = '\0';
    if (!dev || !dev->capabilities)
        return;
    const nvc_cap_device *d = dev->capabilities->device;
    if (channel >= 0 && channel < d->video_source_count && d->current_channels) {
        const nvc_channel_entry &e = d->current_channels[channel];
        if (e.streams && e.count > 0) {
            const nvc_channel_stream &r = e.streams[0];
            // The token of the source itself is preferred, and that of its configuration stands in
            // when the stream has none.
            nvc_copy(out, 64, r.video_source_token[0] ? r.video_source_token : r.video_source_config_token);
            return;
        }
    } else if (dev->profile_tn) {
        for (int i = 0; i < dev->ptz_profile_count; ++i) {
            const nvc_profile &p = dev->profile_tn[i];
            if (p.video_source_token[0] || p.video_source_config_token[0]) {
                nvc_copy(out, 64, p.video_source_token[0] ? p.video_source_token : p.video_source_config_token);
                return;
            }
        }
    }
    if (dev->profile_tn && dev->profile_count > 0)
        nvc_copy(out, 64, dev->profile_tn[0].media_token[0] ? dev->profile_tn[0].media_token : dev->profile_tn[0].media2_token);
}

int NVC_Move_Focus(nvc_dev *dev, float speed, int channel) {
    if (!focus_ready(dev, "NVC_Move_Focus"))
        return -1;
    char token[64];
    nvc_video_source_token(dev, channel, token);
    _timg__Move req;
    // The request reaches these objects through pointers, from req to focus to continuous, so they
    // must stay alive until nvc_call returns. Setting Continuous alone makes this a continuous
    // focus move rather than an absolute or relative one.
    tt__FocusMove focus;
    tt__ContinuousFocus continuous;
    // speed arrives as a signed percentage and the sign carries the direction: at speed 50 the
    // dispatcher passes 50 or -50, which become 0.5 and -0.5.
    continuous.Speed = static_cast<float>(static_cast<double>(speed) / 100.0);
    focus.Continuous = &continuous;
    req.VideoSourceToken = token;
    req.Focus = &focus;
    _timg__MoveResponse resp;
    return nvc_call(
        dev, dev->capabilities->imaging->xaddr, "NVC_Move_Focus",
        [&](soap *s, const char *ep) { return soap_call___timg__Move(s, ep, nullptr, &req, &resp); },
        [](soap *) {
            std::printf("<%s>:(%d), success\n", "NVC_Move_Focus", __LINE__);
            return 0;
        });
}

// Ends the movement begun by NVC_Move_Focus. The token is looked up again from the channel, so the
// caller has to pass the same channel as for the move.
int NVC_stopMove_Focus(nvc_dev *dev, int channel) {
    if (!focus_ready(dev, "NVC_stopMove_Focus"))
        return -1;
    char token[64];
    nvc_video_source_token(dev, channel, token);
    _timg__Stop req;
    req.VideoSourceToken = token;
    _timg__StopResponse resp;
    return nvc_call(
        dev, dev->capabilities->imaging->xaddr, "NVC_stopMove_Focus",
        [&](soap *s, const char *ep) { return soap_call___timg__Stop(s, ep, nullptr, &req, &resp); },
        [](soap *) { return 0; });
}

// Starts a search on the recorder without fetching results. The token kept in rs->search_token is
// what NVC_GetRecordResults needs next and what NVC_EndSearch finally clears.
int NVC_FindRecordings(nvc_dev *dev) {
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_FindRecordings", __LINE__, (void *)dev);
        return -1;
    }
    nvc_cap_recording_search *rs = dev->capabilities ? dev->capabilities->recording_search : nullptr;
    if (!dev->profile_tn || !rs || !nvc_has_text(rs->xaddr, 1))
        return -1;
    _tse__FindRecordings req;
    tt__SearchScope scope; // empty: every recording
    // No MaxMatches: a recorder keeps one recording per camera, and a search
    // that stopped at the first one would leave every other channel without
    // playback.
    req.Scope = &scope;
    // Well above the WaitTime of 20000 that NVC_GetRecordResults asks for, so that a request
    // waiting for results does not outlast the search.
    req.KeepAliveTime = 60000;
    _tse__FindRecordingsResponse resp;
    return nvc_call(
        dev, rs->xaddr, "NVC_FindRecordings",
        [&](soap *s, const char *ep) { return soap_call___tse__FindRecordings(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.SearchToken)
                nvc_copy(rs->search_token, resp.SearchToken);
            return 0;
        });
}

namespace {

// What one search has handed out so far.
struct found_recordings {
    // The three vectors run in parallel: index i describes one recording in each of them. store()
    // takes its length from tokens alone, so add() has to push to all three, even for a null
    // entry.
    std::vector<std::array<char, 64>> tokens, sources;
    std::vector<std::array<int64_t, 2>> spans;

    void add(const tt__RecordingInformation *ri) {
        // Zeroed buffers give absent data a defined value: an empty string for a missing source,
        // and 0 for a missing start or end time.
        std::array<char, 64> token{}, source{};
        std::array<int64_t, 2> span{};
        if (ri) {
            nvc_copy(token.data(), 64, ri->RecordingToken);
            if (ri->Source && ri->Source->SourceId)
                nvc_copy(source.data(), 64, ri->Source->SourceId);
            if (ri->EarliestRecording)
                span[0] = int64_t(*ri->EarliestRecording);
            if (ri->LatestRecording)
                span[1] = int64_t(*ri->LatestRecording);
        }
        tokens.push_back(token);
        sources.push_back(source);
        spans.push_back(span);
    }

    // Replaces the context's lists; false when they cannot be made.
    bool store(nvc_cap_recording_search *rs) const {
        // All three lists are allocated before an old one is freed, so a failed allocation leaves
        // the context as it was. The memory comes from calloc because the next replacement
        // releases it with free.
        const size_t n = tokens.size();
        // calloc may return null for a size of zero, which the test below would take for a
        // failure. An empty result therefore gets one unused row, with recording_count 0.
        auto *t = static_cast<char(*)[64]>(std::calloc(n ? n : 1, 64));
        auto *so = static_cast<char(*)[64]>(std::calloc(n ? n : 1, 64));
        auto *sp = static_cast<int64_t(*)[2]>(std::calloc(n ? n : 1, sizeof(int64_t[2])));
        if (!t || !so || !sp) {
            std::free(t);
            std::free(so);
            std::free(sp);
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(t[i], tokens[i].data(), 64);
            std::memcpy(so[i], sources[i].data(), 64);
            sp[i][0] = spans[i][0];
            sp[i][1] = spans[i][1];
        }
        // Past this point nothing can fail. The replay URIs are matched to these lists by index,
        // so NVC_QueryRemotePlayback has to run again after a replacement.
        std::free(rs->recording_tokens);
        std::free(rs->recording_sources);
        std::free(rs->recording_spans);
        rs->recording_tokens = t;
        rs->recording_sources = so;
        rs->recording_spans = sp;
        rs->recording_count = static_cast<int32_t>(n);
        return true;
    }
};

// Answers asked of one search: each hands out only the results not handed
// out before, and a recorder may hand them out a few at a time.
constexpr int kSearchRounds = 16;

} // namespace

// Collects the results of the search begun by NVC_FindRecordings and replaces the context's lists
// once the recorder reports completion. An answer of 3 while still searching, then one of 2 marked
// completed, stores 5 recordings. A return of 0 can also mean that the earlier lists were kept.
int NVC_GetRecordResults(nvc_dev *dev) {
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_GetRecordResults", __LINE__, (void *)dev);
        return -1;
    }
    nvc_cap_recording_search *rs = dev->capabilities ? dev->capabilities->recording_search : nullptr;
    if (!dev->profile_tn || !rs || !nvc_has_text(rs->xaddr, 1) || !rs->search_token[0])
        return -1;
    found_recordings found;
    bool completed = false;
    for (int round = 0; round < kSearchRounds && !completed; ++round) {
        _tse__GetRecordingSearchResults req;
        // With a minimum of 1 the recorder may answer as soon as it has one result, so a round can
        // bring very few; this is why the loop asks again.
        int min_results = 1, max_results = 500;
        xsd__duration wait = 20000;
        req.SearchToken = rs->search_token;
        req.MinResults = &min_results;
        req.MaxResults = &max_results;
        req.WaitTime = &wait;
        // A new response for each round keeps the results of the previous one from being added
        // twice.
        _tse__GetRecordingSearchResultsResponse resp;
        size_t handed = 0;
        const int r = nvc_call(
            dev, rs->xaddr, "NVC_GetRecordResults",
            [&](soap *s, const char *ep) {
                return soap_call___tse__GetRecordingSearchResults(s, ep, nullptr, &req, &resp);
            },
            [&](soap *) {
                if (!resp.ResultList)
                    return 0;
                handed = resp.ResultList->RecordingInformation.size();
                for (const tt__RecordingInformation *ri : resp.ResultList->RecordingInformation)
                    found.add(ri);
                // Completion can come with no results at all. The loop then ends through its
                // condition, not the empty-wait break, and an empty list replaces the old one.
                completed = resp.ResultList->SearchState == tt__SearchState__Completed;
                return 0;
            });
        // Returning here drops what was collected so far and leaves the context's lists untouched.
        if (r != 0)
            return r;
        // Still searching, and nothing came within the wait: the lists the
        // last search left are kept rather than cut to a part.
        if (!completed && handed == 0)
            break;
    }
    if (!completed)
        return 0;
    return found.store(rs) ? 0 : -1;
}

int NVC_EndSearch(nvc_dev *dev) {
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_EndSearch", __LINE__, (void *)dev);
        return -1;
    }
    nvc_cap_recording_search *rs = dev->capabilities ? dev->capabilities->recording_search : nullptr;
    // Without a token there is no search to end, so a second call in a row returns 0 without
    // contacting the recorder.
    if (!rs || !rs->search_token[0])
        return 0;
    if (!nvc_has_text(rs->xaddr, 1))
        return -1;
    // The request needs the token after the context's field has been cleared, so it points at this
    // copy.
    char token[64];
    nvc_copy(token, rs->search_token);
    // The token is spent whatever the answer: a recorder that missed the end
    // lets the search go when its keep-alive time is up.
    rs->search_token[0] = '\0';
    _tse__EndSearch req;
    req.SearchToken = token;
    _tse__EndSearchResponse resp;
    return nvc_call(
        dev, rs->xaddr, "NVC_EndSearch",
        [&](soap *s, const char *ep) { return soap_call___tse__EndSearch(s, ep, nullptr, &req, &resp); },
        [](soap *) { return 0; });
}

int NVC_QueryRemotePlayback(nvc_dev *dev, void *output_area) {
    if (!dev || !output_area) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_QueryRemotePlayback", __LINE__, (void *)dev);
        return -1;
    }
    if (!dev->capabilities) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_QueryRemotePlayback", __LINE__, (void *)dev);
        return -1;
    }
    nvc_cap_recording_search *rs = dev->capabilities->recording_search;
    std::free(rs->replay_uris);
    const int n = rs->recording_count > 0 ? rs->recording_count : 0;
    // Zeroed rows mean that a recording whose request failed, or whose answer had no URI, shows an
    // empty string. Row i belongs to recording_tokens[i].
    rs->replay_uris = static_cast<char(*)[256]>(std::calloc(n ? n : 1, 256));
    if (!rs->replay_uris)
        return -1;
    int result = 0;
    for (int i = 0; i < n; ++i) {
        const char *xaddr = dev->capabilities->device->xaddr;
        if (!nvc_has_text(xaddr)) {
            std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle->capa: %p, soap_endpoint: %p\n",
                        "NVC_QueryRemotePlayback", __LINE__, (void *)dev->capabilities, (const void *)xaddr);
            return -1;
        }
        _trp__GetReplayUri req;
        nvc_rtsp_unicast unicast;
        // The setup is part of unicast, so unicast has to stay in scope until nvc_call has
        // returned.
        req.StreamSetup = &unicast.setup;
        req.RecordingToken = rs->recording_tokens[i];
        _trp__GetReplayUriResponse resp;
        const int r = nvc_call(
            dev, xaddr, "NVC_QueryRemotePlayback",
            [&](soap *s, const char *ep) { return soap_call___trp__GetReplayUri(s, ep, nullptr, &req, &resp); },
            [&](soap *) {
                ++rs->replay_uri_count;
                if (resp.Uri && resp.Uri[0])
                    nvc_copy(rs->replay_uris[i], resp.Uri);
                return 0;
            });
        // A failure does not stop the loop, and the last non-zero code is returned: results of 0,
        // -1 and 0 for three recordings give -1, with rows 0 and 2 still filled where a URI came
        // back.
        if (r != 0)
            result = r;
    }
    return result;
}
