// A program built like the handset programs that prints what ran before and after its main: the
// preinit and init arrays with their arguments, static objects and exit handlers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int preinitRuns;
int initRuns;

void preinit(int, char **, char **)
{
	preinitRuns++;
}

// Only a program can have a preinit array; the dynamic loader runs it.
__attribute__((section(".preinit_array"), used)) void (*const preinitEntry)(int, char **,
                                                                            char **) = preinit;

__attribute__((constructor)) void init(int argc, char **argv, char **envp)
{
	initRuns++;
	constexpr char PROBE[] = "PROBE=";
	const char *probe = "unset";
	for (char **e = envp; *e != nullptr; e++)
		if (strncmp(*e, PROBE, strlen(PROBE)) == 0)
			probe = *e + strlen(PROBE);
	printf("init: preinit %d, argc %d, argv[1] %s, PROBE %s\n", preinitRuns, argc,
	       argc > 1 ? argv[1] : "none", probe);
}

struct StaticObject {
	int constructed = 1;
	~StaticObject() { puts("static object destroyed"); }
} staticObject;

void atExit()
{
	puts("exit handler");
}
} // namespace

int main(int argc, char **argv)
{
	printf("main: preinit %d, init %d, static object %d, argc %d, argv[%d] %s\n", preinitRuns,
	       initRuns, staticObject.constructed, argc, argc,
	       argv[argc] == nullptr ? "null" : "set");
	atexit(atExit);
	return 3;
}
