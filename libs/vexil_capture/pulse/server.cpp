// The libpulse backend: one threaded main loop and context per query or stream; every wait for
// the server is bounded.
#include <pulse/pulseaudio.h>

#include <cstdlib>

#include "vexil_capture/pulse/pulse.h"

namespace vexil_capture::pulse {
namespace {

constexpr pa_usec_t kRoundTripUs = 5 * PA_USEC_PER_SEC;
constexpr pa_usec_t kFragmentUs = 10 * PA_USEC_PER_MSEC;  // how often data arrives
constexpr const char* kClientName = "Glimmet";
constexpr const char* kStreamName = "Glimmet recording";

vexil_core::Err<BackendError> failure(BackendError::Kind kind, std::string text) {
  return vexil_core::Err{BackendError{kind, std::move(text)}};
}

std::optional<SampleFormat> from_pa(pa_sample_format_t f) {
  switch (f) {
    case PA_SAMPLE_U8:
      return SampleFormat::U8;
    case PA_SAMPLE_ALAW:
      return SampleFormat::ALaw;
    case PA_SAMPLE_ULAW:
      return SampleFormat::ULaw;
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
      return SampleFormat::I16;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
      return SampleFormat::F32;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
      return SampleFormat::I32;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
      return SampleFormat::I24;
    default:
      return std::nullopt;
  }
}

// Samples are asked for in native byte order; the server converts.
pa_sample_format_t to_pa(SampleFormat f) {
  switch (f) {
    case SampleFormat::U8:
      return PA_SAMPLE_U8;
    case SampleFormat::ALaw:
      return PA_SAMPLE_ALAW;
    case SampleFormat::ULaw:
      return PA_SAMPLE_ULAW;
    case SampleFormat::I16:
      return PA_SAMPLE_S16NE;
    case SampleFormat::F32:
      return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I32:
      return PA_SAMPLE_S32NE;
    case SampleFormat::I24:
      return PA_SAMPLE_S24NE;
    case SampleFormat::U16:
      return PA_SAMPLE_INVALID;  // no server format
  }
  return PA_SAMPLE_INVALID;
}

// One threaded main loop with its context, connected to the default server; each wait for the
// server is bounded by `round_trip`.
class Loop {
 public:
  static vexil_core::Result<std::unique_ptr<Loop>, BackendError> connect(pa_usec_t round_trip);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  class Lock {
   public:
    explicit Lock(Loop& loop) : ml_(loop.ml_) { pa_threaded_mainloop_lock(ml_); }
    ~Lock() { pa_threaded_mainloop_unlock(ml_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* ml_;
  };

  // With the loop locked: waits until `done` holds, at most one round trip; false when it never
  // did.
  template <class F>
  bool wait_for(F done);
  // With the loop locked: runs an operation to its end (its callbacks signal the loop).
  vexil_core::Result<void, BackendError> finish(pa_operation* op);

  void signal() { pa_threaded_mainloop_signal(ml_, 0); }
  pa_context* ctx() const { return ctx_; }
  std::string last_error() const { return pa_strerror(pa_context_errno(ctx_)); }

 private:
  Loop() = default;
  pa_threaded_mainloop* ml_ = nullptr;
  pa_context* ctx_ = nullptr;
  bool running_ = false;
  pa_usec_t round_trip_ = kRoundTripUs;
};

struct Deadline {
  pa_threaded_mainloop* ml;
  bool expired = false;
};

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
  auto* d = static_cast<Deadline*>(user);
  d->expired = true;
  pa_threaded_mainloop_signal(d->ml, 0);
}

template <class F>
bool Loop::wait_for(F done) {
  if (done()) return true;
  Deadline deadline{ml_};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(ml_);
  timeval tv{};
  pa_gettimeofday(&tv);
  pa_timeval_add(&tv, round_trip_);
  pa_time_event* ev = api->time_new(api, &tv, on_deadline, &deadline);
  while (!done() && !deadline.expired) pa_threaded_mainloop_wait(ml_);
  api->time_free(ev);
  return done();
}

vexil_core::Result<void, BackendError> Loop::finish(pa_operation* op) {
  if (!op) return failure(BackendError::Kind::Failed, last_error());
  bool settled = wait_for([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
  if (!settled) pa_operation_cancel(op);
  pa_operation_unref(op);
  if (!settled)
    return failure(BackendError::Kind::TimedOut, "timed out waiting for the sound server");
  return {};
}

vexil_core::Result<std::unique_ptr<Loop>, BackendError> Loop::connect(pa_usec_t round_trip) {
  std::unique_ptr<Loop> loop(new Loop);
  loop->round_trip_ = round_trip;
  loop->ml_ = pa_threaded_mainloop_new();
  if (!loop->ml_) return failure(BackendError::Kind::Failed, "could not create a sound main loop");
  loop->ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop->ml_), kClientName);
  if (!loop->ctx_) return failure(BackendError::Kind::Failed, "could not create a sound context");
  pa_context_set_state_callback(
      loop->ctx_, [](pa_context*, void* user) { static_cast<Loop*>(user)->signal(); }, loop.get());
  if (pa_context_connect(loop->ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return failure(BackendError::Kind::NoServer, loop->last_error());
  if (pa_threaded_mainloop_start(loop->ml_) < 0)
    return failure(BackendError::Kind::Failed, "could not start the sound main loop");
  loop->running_ = true;

  pa_context_state_t state;
  bool settled;
  {
    Lock lock(*loop);
    settled = loop->wait_for([&] {
      state = pa_context_get_state(loop->ctx_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
  }
  if (!settled)
    return failure(BackendError::Kind::TimedOut, "timed out waiting for the sound server");
  if (state != PA_CONTEXT_READY) return failure(BackendError::Kind::NoServer, loop->last_error());
  return loop;
}

Loop::~Loop() {
  if (running_) {
    {
      Lock lock(*this);
      pa_context_disconnect(ctx_);
    }
    pa_threaded_mainloop_stop(ml_);
  } else if (ctx_) {
    pa_context_disconnect(ctx_);
  }
  if (ctx_) pa_context_unref(ctx_);
  if (ml_) pa_threaded_mainloop_free(ml_);
}

PlaybackOwner owner_of(const pa_sink_input_info& info) {
  PlaybackOwner owner;
  if (const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
    char* end = nullptr;
    long v = std::strtol(pid, &end, 10);
    if (end && *end == '\0' && end != pid && v > 0 && v <= INT32_MAX)
      owner.pid = static_cast<int32_t>(v);
  }
  if (const char* bin = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY))
    owner.binary = bin;
  if (const char* name = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_NAME))
    owner.app_name = name;
  return owner;
}

class ServerRecordStream final : public RecordStream {
 public:
  ServerRecordStream(std::unique_ptr<Loop> loop, RecordRequest request, RecordCallbacks callbacks,
                     pa_sample_spec spec)
      : loop_(std::move(loop)),
        request_(std::move(request)),
        callbacks_(std::move(callbacks)),
        spec_(spec),
        sample_size_(pa_sample_size(&spec)) {}

  ~ServerRecordStream() override {
    {
      Loop::Lock lock(*loop_);
      closing_ = true;
      if (request_.app) pa_context_set_subscribe_callback(loop_->ctx(), nullptr, nullptr);
      detach();
    }
    loop_.reset();  // stops the loop thread: no callback runs after this
  }

  // Connects: a stream on the source, or the subscription to playback streams of an app.
  vexil_core::Result<void, BackendError> connect() {
    Loop::Lock lock(*loop_);
    if (request_.app) {
      pa_context_set_subscribe_callback(loop_->ctx(), on_event, this);
      return loop_->finish(
          pa_context_subscribe(loop_->ctx(), PA_SUBSCRIPTION_MASK_SINK_INPUT, on_success, this));
    }
    pa_stream_flags_t flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | (request_.fail_on_source_loss ? PA_STREAM_DONT_MOVE : 0));
    stream_ = new_stream();
    if (!stream_) return failure(BackendError::Kind::Failed, loop_->last_error());
    pa_buffer_attr attr = buffer_attr();
    if (pa_stream_connect_record(stream_, request_.source.c_str(), &attr, flags) < 0)
      return failure(BackendError::Kind::Failed, loop_->last_error());
    pa_stream_state_t state;
    bool settled = loop_->wait_for([&] {
      state = pa_stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled)
      return failure(BackendError::Kind::TimedOut, "timed out waiting for the sound server");
    if (state != PA_STREAM_READY) return failure(BackendError::Kind::Failed, loop_->last_error());
    ready_ = true;
    return {};
  }

  // The stream already runs (a corked stream on an idle sink starts late): data is passed on from
  // here.
  vexil_core::Result<void, BackendError> start() override {
    Loop::Lock lock(*loop_);
    started_ = true;
    if (request_.app) scan();
    return {};
  }

 private:
  pa_buffer_attr buffer_attr() const {
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUs, &spec_));
    return attr;
  }

  pa_stream* new_stream() {
    pa_stream* s = pa_stream_new(loop_->ctx(), kStreamName, &spec_, nullptr);
    if (!s) return nullptr;
    pa_stream_set_read_callback(s, on_read, this);
    pa_stream_set_state_callback(s, on_state, this);
    return s;
  }

  // With the loop locked: lets go of the stream (no more callbacks from it).
  void detach() {
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    monitored_ = PA_INVALID_INDEX;
    ready_ = false;
  }

  static void on_success(pa_context*, int, void* user) {
    static_cast<ServerRecordStream*>(user)->loop_->signal();
  }

  static void on_read(pa_stream* s, size_t, void* user) {
    auto* self = static_cast<ServerRecordStream*>(user);
    const void* data = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
      // A hole (no data) is dropped; the caller pads gaps against its clock.
      if (data && self->started_ && !self->closing_) {
        const size_t whole = n - n % self->sample_size_;
        if (whole > 0) self->callbacks_.data(data, whole);
      }
      pa_stream_drop(s);
    }
  }

  static void on_state(pa_stream* s, void* user) {
    auto* self = static_cast<ServerRecordStream*>(user);
    self->loop_->signal();
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (PA_STREAM_IS_GOOD(state) || s != self->stream_ || self->closing_) return;
    if (self->request_.app) {
      // The app's stream ended (the server kills a monitor of a stream that goes away): wait for
      // its next one.
      self->detach();
      return;
    }
    if (!self->ready_ || state != PA_STREAM_FAILED || !self->callbacks_.fault) return;
    const int err = pa_context_errno(self->loop_->ctx());
    StreamFault fault;
    fault.device_gone =
        self->request_.fail_on_source_loss && (err == PA_ERR_KILLED || err == PA_ERR_NOENTITY);
    fault.text = pa_strerror(err);
    self->callbacks_.fault(fault);
  }

  // --- one application's playback ---

  // With the loop locked: looks for a playback stream of the app when none is recorded.
  void scan() {
    if (scanning_) {
      rescan_ = true;
      return;
    }
    if (stream_ || !started_ || closing_) return;
    scanning_ = true;
    found_input_ = PA_INVALID_INDEX;
    pa_operation* op = pa_context_get_sink_input_info_list(loop_->ctx(), on_sink_input, this);
    if (op)
      pa_operation_unref(op);
    else
      scanning_ = false;
  }

  void scan_done() {
    scanning_ = false;
    if (rescan_) {
      rescan_ = false;
      scan();
    }
  }

  static void on_sink_input(pa_context* c, const pa_sink_input_info* info, int eol, void* user) {
    auto* self = static_cast<ServerRecordStream*>(user);
    if (eol == 0 && info) {
      if (self->found_input_ == PA_INVALID_INDEX &&
          playback_belongs_to(owner_of(*info), *self->request_.app)) {
        self->found_input_ = info->index;
        self->found_sink_ = info->sink;
      }
      return;
    }
    if (self->found_input_ != PA_INVALID_INDEX && !self->closing_) {
      pa_operation* op = pa_context_get_sink_info_by_index(c, self->found_sink_, on_sink, self);
      if (op) {
        pa_operation_unref(op);
        return;
      }
    }
    self->scan_done();
  }

  static void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* self = static_cast<ServerRecordStream*>(user);
    if (eol == 0 && info) {
      if (!self->stream_ && !self->closing_) self->record_input(info->monitor_source_name);
      return;
    }
    self->scan_done();
  }

  void record_input(const char* monitor_source) {
    pa_stream* s = new_stream();
    if (!s) return;
    if (pa_stream_set_monitor_stream(s, found_input_) < 0) {
      pa_stream_unref(s);
      return;
    }
    pa_buffer_attr attr = buffer_attr();
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(s, monitor_source, &attr, flags) < 0) {
      pa_stream_unref(s);
      return;
    }
    stream_ = s;
    monitored_ = found_input_;
    ready_ = true;
  }

  static void on_event(pa_context*, pa_subscription_event_type_t t, uint32_t index, void* user) {
    auto* self = static_cast<ServerRecordStream*>(user);
    if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (type == PA_SUBSCRIPTION_EVENT_REMOVE && index == self->monitored_) self->detach();
    if (type == PA_SUBSCRIPTION_EVENT_REMOVE || type == PA_SUBSCRIPTION_EVENT_NEW) self->scan();
  }

  std::unique_ptr<Loop> loop_;
  RecordRequest request_;
  RecordCallbacks callbacks_;
  pa_sample_spec spec_;
  size_t sample_size_;
  pa_stream* stream_ = nullptr;
  bool ready_ = false;
  bool started_ = false;
  bool closing_ = false;
  // One application: the playback stream recorded now, and the state of a search for one.
  uint32_t monitored_ = PA_INVALID_INDEX;
  bool scanning_ = false;
  bool rescan_ = false;
  uint32_t found_input_ = PA_INVALID_INDEX;
  uint32_t found_sink_ = PA_INVALID_INDEX;
};

class ServerBackend final : public AudioBackend {
 public:
  explicit ServerBackend(pa_usec_t round_trip) : round_trip_(round_trip) {}
  vexil_core::Result<SourceInfo, BackendError> default_source() override {
    auto loop = Loop::connect(round_trip_);
    if (!loop.ok()) return vexil_core::Err{loop.error()};
    Loop& l = *loop.value();
    struct Query {
      Loop* loop = nullptr;
      std::string default_name;
      bool found = false;
      SourceInfo info;
      pa_sample_format_t raw = PA_SAMPLE_INVALID;
    } q;
    q.loop = &l;
    Loop::Lock lock(l);
    auto server = l.finish(pa_context_get_server_info(
        l.ctx(),
        [](pa_context*, const pa_server_info* i, void* user) {
          auto* q = static_cast<Query*>(user);
          if (i && i->default_source_name) q->default_name = i->default_source_name;
          q->loop->signal();
        },
        &q));
    if (!server.ok()) return vexil_core::Err{server.error()};
    if (q.default_name.empty())
      return failure(BackendError::Kind::NoDevice, "the sound server has no default source");
    auto source = l.finish(pa_context_get_source_info_by_name(
        l.ctx(), q.default_name.c_str(),
        [](pa_context*, const pa_source_info* i, int eol, void* user) {
          auto* q = static_cast<Query*>(user);
          if (eol == 0 && i) {
            q->found = true;
            q->info.name = i->name;
            q->info.spec.rate = i->sample_spec.rate;
            q->info.spec.channels = i->sample_spec.channels;
            q->raw = i->sample_spec.format;
            if (const char* bus = pa_proplist_gets(i->proplist, PA_PROP_DEVICE_BUS))
              q->info.bus = bus;
          }
          q->loop->signal();
        },
        &q));
    if (!source.ok()) return vexil_core::Err{source.error()};
    if (!q.found)
      return failure(BackendError::Kind::NoDevice,
                     "the default source " + q.default_name + " does not exist");
    auto format = from_pa(q.raw);
    if (!format)
      return failure(BackendError::Kind::Failed,
                     std::string("unknown sample format ") + pa_sample_format_to_string(q.raw));
    q.info.spec.format = *format;
    return std::move(q.info);
  }

  vexil_core::Result<std::vector<PlaybackStream>, BackendError> playback_streams() override {
    auto loop = Loop::connect(round_trip_);
    if (!loop.ok()) return vexil_core::Err{loop.error()};
    Loop& l = *loop.value();
    struct Query {
      Loop* loop = nullptr;
      std::vector<PlaybackStream> streams;
    } q;
    q.loop = &l;
    Loop::Lock lock(l);
    auto listed = l.finish(pa_context_get_sink_input_info_list(
        l.ctx(),
        [](pa_context*, const pa_sink_input_info* i, int eol, void* user) {
          auto* q = static_cast<Query*>(user);
          if (eol == 0 && i) {
            PlaybackStream s{owner_of(*i), {}};
            if (const char* icon = pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_ICON_NAME))
              s.icon = icon;
            q->streams.push_back(std::move(s));
            return;
          }
          q->loop->signal();
        },
        &q));
    if (!listed.ok()) return vexil_core::Err{listed.error()};
    return std::move(q.streams);
  }

  vexil_core::Result<std::unique_ptr<RecordStream>, BackendError> open_record(
      RecordRequest request, RecordCallbacks callbacks) override {
    pa_sample_spec spec;
    spec.format = to_pa(request.spec.format);
    spec.rate = request.spec.rate;
    spec.channels = static_cast<uint8_t>(std::min<uint16_t>(request.spec.channels, 255));
    if (!pa_sample_spec_valid(&spec) || request.spec.channels > PA_CHANNELS_MAX)
      return failure(BackendError::Kind::Failed, "invalid sample format");
    auto loop = Loop::connect(round_trip_);
    if (!loop.ok()) return vexil_core::Err{loop.error()};
    auto stream = std::make_unique<ServerRecordStream>(std::move(loop).value(), std::move(request),
                                                       std::move(callbacks), spec);
    if (auto r = stream->connect(); !r.ok()) return vexil_core::Err{r.error()};
    return std::unique_ptr<RecordStream>(std::move(stream));
  }

 private:
  pa_usec_t round_trip_;
};

}  // namespace

std::shared_ptr<AudioBackend> server_backend() {
  static const auto backend = std::make_shared<ServerBackend>(kRoundTripUs);
  return backend;
}

std::shared_ptr<AudioBackend> server_backend(std::chrono::milliseconds round_trip) {
  return std::make_shared<ServerBackend>(pa_usec_t(round_trip.count()) * PA_USEC_PER_MSEC);
}

}  // namespace vexil_capture::pulse
