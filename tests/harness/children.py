"""The programs a driver starts, ended in the reverse order, whatever
happens in between."""

import os
import signal
import subprocess


class Children:
    """with Children() as children: children.start([...]) ..."""

    def __init__(self):
        self.processes = []

    def start(self, arguments, own_group=False, **options):
        """Starts a program; with own_group, it and whatever it starts end
        together."""
        process = subprocess.Popen(arguments, start_new_session=own_group, **options)
        process.own_group = own_group
        self.processes.append(process)
        return process

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        for process in reversed(self.processes):
            if process.poll() is None:
                if process.own_group:
                    os.killpg(process.pid, signal.SIGKILL)
                else:
                    process.kill()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                print("harness: %s did not end within 10 s of SIGKILL" % process.args[0], flush=True)
        return False
