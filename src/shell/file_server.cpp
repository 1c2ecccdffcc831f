/*
 * Serves local files over HTTP to the page, on a loopback IPv4 port picked by the operating
 * system. The server runs on its own thread with its own GMainContext. start blocks until that
 * thread reports the port or a failure, then builds the base URL from the port and a fresh access
 * token. Each GET or HEAD must carry the token and pass the scope check. The file is then opened
 * by its canonical path, and Range is honoured. The body is streamed one chunk at a time, with
 * each next chunk read when libsoup signals that the previous one was written. The destructor
 * queues a quit on the server's context and joins the thread.
 */
#include "shell/file_server.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "web/local_files.h"

namespace montavo::shell {

namespace {

// 256 KiB caps the memory held per request at one chunk.
constexpr std::size_t kChunk = 256 * 1024;

// One GET being streamed: the next chunk is read when the previous one has been written, so
// a large file never sits in memory whole.
struct Stream {
    // Owned descriptor; the destructor closes it, so any early return in handle releases it.
    int fd = -1;
    // offset is the next byte to read; remaining is how many bytes are still owed to the client.
    std::uint64_t offset = 0;
    std::uint64_t remaining = 0;
    ~Stream() {
        if (fd >= 0) ::close(fd);
    }
};

// Appends at most one chunk per call, or completes the body once nothing remains. For bytes
// 0-599999 the calls append 262144, 262144 and 75712 bytes, then a fourth call completes the body.
void append_next_chunk(SoupServerMessage* msg, Stream* stream) {
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    if (stream->remaining == 0) {
        soup_message_body_complete(body);
        return;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(stream->remaining, kChunk));
    auto* buffer = static_cast<guchar*>(g_malloc(want));
    ssize_t got;
    do {
        // pread uses an explicit offset, so the descriptor's file position does not matter; the
        // read is retried when a signal interrupts it.
        got = ::pread(stream->fd, buffer, want, static_cast<off_t>(stream->offset));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // The file shrank or failed under us: end early; the client sees a short body.
        g_free(buffer);
        stream->remaining = 0;
        soup_message_body_complete(body);
        return;
    }
    stream->offset += static_cast<std::uint64_t>(got);
    stream->remaining -= static_cast<std::uint64_t>(got);
    // append_take hands the buffer to libsoup, which is why it is freed here only on the failure
    // path.
    soup_message_body_append_take(body, buffer, static_cast<gsize>(got));
}

// Sends the status with an empty text body.
void refuse(SoupServerMessage* msg, guint status) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, "", 0);
}

void handle(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
    // The token is the one held by FileServer::Impl, passed as handler data; Impl outlives the
    // server.
    const std::string& token = *static_cast<const std::string*>(data);
    const char* method = soup_server_message_get_method(msg);
    const bool head = std::strcmp(method, "HEAD") == 0;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    if (!head && std::strcmp(method, "GET") != 0) {
        soup_message_headers_replace(headers, "Allow", "GET, HEAD");
        refuse(msg, SOUP_STATUS_METHOD_NOT_ALLOWED);
        return;
    }

    GUri* uri = soup_server_message_get_uri(msg);
    // No value means the path did not carry the token or could not be turned into a file path;
    // both cases give 403.
    auto requested = local_file_from_request(g_uri_get_path(uri), token);
    if (!requested) {
        refuse(msg, SOUP_STATUS_FORBIDDEN);
        return;
    }
    ScopeCheck scope = check_file_scope(*requested);
    // A hidden file is refused as forbidden, while any other verdict that is not allowed is
    // reported as not found.
    if (scope.verdict == ScopeVerdict::hidden) {
        refuse(msg, SOUP_STATUS_FORBIDDEN);
        return;
    }
    if (scope.verdict != ScopeVerdict::allowed) {
        refuse(msg, SOUP_STATUS_NOT_FOUND);
        return;
    }

    auto stream = std::make_unique<Stream>();
    // The canonical path from the scope check is opened, not the requested one; O_CLOEXEC keeps
    // the descriptor out of spawned children.
    stream->fd = ::open(scope.canonical.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (stream->fd < 0 || ::fstat(stream->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // errno still comes from open when fd < 0. Directories and other non-regular files, and
        // fstat failures, give 404.
        refuse(msg, stream->fd < 0 && errno == EACCES ? SOUP_STATUS_FORBIDDEN : SOUP_STATUS_NOT_FOUND);
        return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);

    const char* range_header = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Range");
    // With no Range header, the whole file is served.
    ByteRange range = resolve_byte_range(range_header ? std::optional<std::string_view>(range_header) : std::nullopt,
                                         size);
    soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    if (range.kind == ByteRange::Kind::unsatisfiable) {
        // A 416 response still states the file's size through Content-Range.
        soup_message_headers_replace(headers, "Content-Range", content_range(range, size).c_str());
        refuse(msg, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE);
        return;
    }

    std::uint64_t first = 0;
    std::uint64_t length = size;
    if (range.kind == ByteRange::Kind::partial) {
        first = range.first;
        // The range is inclusive, so bytes=100-199 gives first 100 and length 100.
        length = range.last - range.first + 1;
        soup_message_headers_replace(headers, "Content-Range", content_range(range, size).c_str());
        soup_server_message_set_status(msg, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
    } else {
        soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    }
    soup_message_headers_set_content_type(headers, local_file_content_type(scope.canonical).c_str(), nullptr);
    soup_message_headers_set_content_length(headers, static_cast<goffset>(length));

    // HEAD gets the same status and headers, including Content-Length, but no body; the Stream's
    // destructor then closes the descriptor.
    if (head) return;

    stream->offset = first;
    stream->remaining = length;
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // With accumulation off, chunks already written are not kept in the body.
    soup_message_body_set_accumulate(body, FALSE);
    // From here the message owns the Stream: set_data_full deletes it, closing the fd, when the
    // message is finalized. The signal handler uses the raw pointer while the message lives.
    Stream* raw = stream.release();
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage* m, gpointer s) {
                         append_next_chunk(m, static_cast<Stream*>(s));
                     }),
                     raw);
    g_object_set_data_full(G_OBJECT(msg), "montavo-stream", raw, [](gpointer s) { delete static_cast<Stream*>(s); });
    // Sends the first chunk; later chunks come from wrote-chunk.
    append_next_chunk(msg, raw);
}

}  // namespace

struct FileServer::Impl {
    // A new token is made per server, so URLs from an earlier FileServer stop working.
    std::string token = make_access_token();
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;
    std::thread thread;
};

FileServer::FileServer(std::unique_ptr<Impl> impl, std::string base_url)
    : impl_(std::move(impl)), base_url_(std::move(base_url)) {}

Result<std::unique_ptr<FileServer>> FileServer::start() {
    auto impl = std::make_unique<Impl>();
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    std::promise<Result<std::uint16_t>> ready;
    auto port_future = ready.get_future();
    Impl* raw = impl.get();

    // Capturing `ready` by reference works because start waits on its future before returning.
    impl->thread = std::thread([raw, &ready] {
        // Making the context the thread default attaches the server's sources to this loop rather
        // than the global default context.
        g_main_context_push_thread_default(raw->context);
        raw->server = soup_server_new("server-header", "Montavo", nullptr);
        soup_server_add_handler(raw->server, nullptr, handle, &raw->token, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system choose a free port.
        if (!soup_server_listen_local(raw->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            ready.set_value(fail(std::string("cannot start the local file service: ") + error->message));
            g_error_free(error);
            g_main_context_pop_thread_default(raw->context);
            return;
        }
        GSList* uris = soup_server_get_uris(raw->server);
        // Reads the port from the first listening URI, or uses 0 if there is none.
        std::uint16_t port = uris ? static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data))) : 0;
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        ready.set_value(port);
        // Runs until the destructor's quit; the server is then disconnected and released on this
        // same thread.
        g_main_loop_run(raw->loop);
        soup_server_disconnect(raw->server);
        g_object_unref(raw->server);
        raw->server = nullptr;
        g_main_context_pop_thread_default(raw->context);
    });

    Result<std::uint16_t> port = port_future.get();
    if (!port) {
        // On failure the thread has already returned, so joining is immediate; the loop and
        // context are freed here because no FileServer will own them.
        impl->thread.join();
        g_main_loop_unref(impl->loop);
        g_main_context_unref(impl->context);
        return port.failure();
    }
    std::string base = local_file_base(*port, impl->token);
    return std::unique_ptr<FileServer>(new FileServer(std::move(impl), std::move(base)));
}

FileServer::~FileServer() {
    // Queued on the server's own context, so a quit can never be lost before the loop runs.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, impl_->loop, nullptr);
    g_source_attach(quit, impl_->context);
    g_source_unref(quit);
    // Joining waits until the thread has released the server, so the loop and context are
    // unreferenced only after nothing uses them.
    impl_->thread.join();
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

}  // namespace montavo::shell
