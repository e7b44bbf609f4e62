// nuvrel-bench-time RUNS OUTPUT REMOVE COMMAND [ARG...]: runs the command
// RUNS times with its standard output sent to OUTPUT and prints the best wall
// time in seconds. REMOVE names a file deleted before every run (- for none),
// so that each run creates its output afresh. Exits 1 when any run fails.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: nuvrel-bench-time RUNS OUTPUT REMOVE COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::string output = argv[2];
  const std::string remove = argv[3];
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    if (remove != "-") ::unlink(remove.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) _exit(127);
      ::close(fd);
      ::execvp(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "nuvrel-bench-time: %s failed\n", argv[4]);
      return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  std::printf("%.6f\n", best);
  return 0;
}
