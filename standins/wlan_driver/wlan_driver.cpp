// A stand-in for the WLAN driver behind tiwlan0, preloaded into a program: it answers the
// device-private requests on tiwlan0 and passes every other ioctl on to the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The driver's side of the protocol, read here on its own rather than from the adapter layer's
// headers: a packing fault there then shows in the end-to-end runs instead of being shared.
constexpr unsigned long REQUEST_SET = 0x89F0; // SIOCDEVPRIVATE
constexpr unsigned long REQUEST_GET = 0x89F1; // SIOCDEVPRIVATE + 1
constexpr uint32_t COMMAND_ASSOCIATION_STATE = 0x223864;
constexpr uint32_t COMMAND_ROAMING_TRIGGER = 0x22400C;
constexpr char INTERFACE[] = "tiwlan0";
constexpr uint32_t IN_PLACE_SIZE = 4;

// The request as the driver of this machine reads it: the interface request, whose
// device-private area holds three words and then a data field as wide as an address.
struct PrivateRequest {
	char name[IFNAMSIZ];
	uint32_t command;
	uint32_t direction;
	uint32_t length;
	alignas(void *) unsigned char data[sizeof(void *)];
};
static_assert(sizeof(PrivateRequest) == sizeof(struct ifreq), "an interface request");

struct Failure {
	uint32_t command;
	int error;
	long remaining; // negative: every time
};

struct Config {
	std::vector<uint32_t> states{0};
	size_t nextState = 0;
	std::vector<Failure> failures;
	int logFd = -1;
	bool skipSleep = false;
};

// Lists are separated by blanks or commas (qemu-arm -E takes a comma for the end of a variable).
const char *nextItem(const char *text)
{
	return text + strspn(text, " ,");
}

// State words, decimal or 0x-hex; the last one repeats.
void parseStates(const char *text, std::vector<uint32_t> &states)
{
	states.clear();
	for (text = nextItem(text); *text != '\0'; text = nextItem(text)) {
		char *end;
		states.push_back(static_cast<uint32_t>(strtoul(text, &end, 0)));
		if (end == text)
			break;
		text = end;
	}
	if (states.empty())
		states.push_back(0);
}

// Entries command:errno[:count].
void parseFailures(const char *text, std::vector<Failure> &failures)
{
	for (text = nextItem(text); *text != '\0'; text = nextItem(text)) {
		char *end;
		Failure f{static_cast<uint32_t>(strtoul(text, &end, 0)), EIO, -1};
		if (end == text)
			break;
		if (*end == ':')
			f.error = static_cast<int>(strtol(end + 1, &end, 0));
		if (*end == ':')
			f.remaining = strtol(end + 1, &end, 0);
		failures.push_back(f);
		text = end;
	}
}

Config &config()
{
	static Config *c = [] {
		Config *fresh = new Config;
		if (const char *s = getenv("WLAN_SIM_STATES"))
			parseStates(s, fresh->states);
		if (const char *s = getenv("WLAN_SIM_FAIL"))
			parseFailures(s, fresh->failures);
		if (const char *s = getenv("WLAN_SIM_LOG"))
			fresh->logFd = open(s, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
		if (const char *s = getenv("WLAN_SIM_SLEEP"))
			fresh->skipSleep = strcmp(s, "skip") == 0;
		return fresh;
	}();
	return *c;
}

void logLine(const char *text)
{
	int fd = config().logFd;
	if (fd >= 0 && write(fd, text, strlen(text)) < 0)
		return;
}

// Formatting a request costs far more than answering it: only with the log on.
void logRequest(unsigned long request, const PrivateRequest &r, int error)
{
	if (config().logFd < 0)
		return;
	const unsigned char *bytes = r.data;
	uint32_t count = IN_PLACE_SIZE;
	if (r.length > IN_PLACE_SIZE) {
		void *address;
		memcpy(&address, r.data, sizeof address);
		bytes = static_cast<const unsigned char *>(address);
		count = r.length;
	}
	std::vector<char> line(128 + 2 * static_cast<size_t>(count));
	int n = snprintf(line.data(), line.size(),
	                 "0x%lx command=0x%x direction=%u length=%u data=", request, r.command,
	                 r.direction, r.length);
	for (uint32_t i = 0; i < count && bytes != nullptr; i++)
		n += snprintf(line.data() + n, line.size() - n, "%02x", bytes[i]);
	if (error != 0)
		n += snprintf(line.data() + n, line.size() - n, " errno=%d", error);
	snprintf(line.data() + n, line.size() - n, "\n");
	logLine(line.data());
}

int injectedError(uint32_t command)
{
	for (Failure &f : config().failures) {
		if (f.command != command || f.remaining == 0)
			continue;
		if (f.remaining > 0)
			f.remaining--;
		return f.error;
	}
	return 0;
}

int answer(unsigned long request, PrivateRequest &r)
{
	int error = injectedError(r.command);
	if (error == 0) {
		if (r.command == COMMAND_ASSOCIATION_STATE && request == REQUEST_GET &&
		    r.length == IN_PLACE_SIZE) {
			Config &c = config();
			uint32_t state = c.states[c.nextState];
			if (c.nextState + 1 < c.states.size())
				c.nextState++;
			logRequest(request, r, 0);
			memcpy(r.data, &state, sizeof state);
			return 0;
		}
		if (r.command != COMMAND_ROAMING_TRIGGER || request != REQUEST_SET)
			error = EOPNOTSUPP;
	}
	logRequest(request, r, error);
	if (error != 0) {
		errno = error;
		return -1;
	}
	return 0;
}

bool forTheDriver(unsigned long request, const void *argument)
{
	if ((request != REQUEST_SET && request != REQUEST_GET) || argument == nullptr)
		return false;
	const PrivateRequest *r = static_cast<const PrivateRequest *>(argument);
	return strncmp(r->name, INTERFACE, IFNAMSIZ) == 0;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
	va_list arguments;
	va_start(arguments, request);
	void *argument = va_arg(arguments, void *);
	va_end(arguments);
	if (forTheDriver(request, argument))
		return answer(request, *static_cast<PrivateRequest *>(argument));
	using Ioctl = int (*)(int, unsigned long, ...);
	static Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
	return next(fd, request, argument);
}

extern "C" unsigned int sleep(unsigned int seconds)
{
	if (config().logFd >= 0) {
		char line[32];
		snprintf(line, sizeof line, "sleep %u\n", seconds);
		logLine(line);
	}
	if (config().skipSleep)
		return 0;
	using Sleep = unsigned int (*)(unsigned int);
	static Sleep next = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "sleep"));
	return next(seconds);
}
