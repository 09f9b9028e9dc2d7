#!/usr/bin/env python3
"""The Debian package built from debian/ as Debian builds it: dpkg-buildpackage in a scratch
copy of the sources, lintian on what it made, the files it holds beside CPack's package of
the build, and the package's own installed-system test (debian/tests/installed) on it.

    python3 tests/e2e/debian_e2e.py BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Skipped, Suite, check, check_equal, needs  # noqa: E402

suite = Suite("debian")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(SOURCE, "build")
# What a build leaves in a source tree, and debhelper's own leftovers: never copied.
LEFT_BY_BUILDS = re.compile(r"^(\.git|build[^/]*|obj-[^/]*|fuzz/corpus-run|debian/(\.debhelper|zalvor|tmp|files"
                            r"|debhelper-build-stamp|[^/]*\.substvars))(/|$)|(^|/)__pycache__(/|$)")


def run(*cmd, **kw):
    r = subprocess.run(list(cmd), capture_output=True, timeout=900, **kw)
    check(r.returncode == 0, f"{' '.join(cmd)}: exit {r.returncode}: {r.stderr.decode(errors='replace')[-3000:]}")
    return r.stdout.decode(errors="replace")


def copy_sources(to):
    """The source tree without what builds left in it."""
    for folder, dirs, files in os.walk(SOURCE):
        rel_folder = os.path.relpath(folder, SOURCE)
        rel_folder = "" if rel_folder == "." else rel_folder + "/"
        dirs[:] = [d for d in dirs if not LEFT_BY_BUILDS.search(rel_folder + d)]
        for name in files:
            rel = rel_folder + name
            if LEFT_BY_BUILDS.search(rel):
                continue
            os.makedirs(os.path.join(to, rel_folder), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, rel), os.path.join(to, rel), follow_symlinks=False)


def files_of(deb):
    """The paths of the regular files and links a package holds."""
    listing = run("dpkg-deb", "-c", deb)
    return sorted(line.split(None, 5)[5].split(" -> ")[0].lstrip(".") for line in listing.splitlines()
                  if line[0] in "-l")


def lintian_findings(path):
    """lintian's errors and warnings on a package (info and pedantic notes are not findings)."""
    r = subprocess.run(["lintian", "--no-cfg", path], capture_output=True, timeout=600)
    out = r.stdout.decode(errors="replace")
    check(r.returncode in (0, 1, 2), f"lintian {path}: exit {r.returncode}: {r.stderr.decode(errors='replace')}")
    return [line for line in out.splitlines() if line.startswith(("E:", "W:"))]


# The tools of the package's own build, which debian/control does not name as what it needs.
PACKAGING_TOOLS = {"dpkg-dev", "debhelper", "lintian"}


@suite.test
def debian_control_names_every_package_of_the_deps_list(build):
    """Build-Depends holds every package of scripts/deps.list that the build or its tests use:
    what the programs need as it is, what the tests need with <!nocheck>."""
    with open(os.path.join(SOURCE, "debian", "control")) as f:
        control = f.read()
    field = re.search(r"^Build-Depends:(.*?)^\S", control, re.M | re.S).group(1)
    named = {}
    for item in field.split(","):
        words = item.split()
        if words:
            named[words[0]] = "<!nocheck>" in item
    with open(os.path.join(SOURCE, "scripts", "deps.list")) as f:
        deps = [line.split()[:2] for line in f if line.strip() and not line.startswith("#")]
    for package, need in deps:
        if need == "bench" or package in PACKAGING_TOOLS:
            continue
        check(package in named, f"{package} ({need}) of scripts/deps.list is not in Build-Depends")
        check_equal(named[package], need != "build", f"<!nocheck> on {package} ({need})")


@suite.test
def the_package_from_debian_builds_lintian_clean_with_cpacks_files(build):
    if os.environ.get("ZALVOR_IN_PACKAGE_BUILD"):
        raise Skipped("this is the package's own build: building it again inside stands aside")
    needs("dpkg-shlibdeps", "dh", "lintian", "file")
    scratch = tempfile.mkdtemp(prefix="zalvor-debian-e2e-")
    try:
        tree = os.path.join(scratch, "zalvor")
        copy_sources(tree)
        # Without optimisation, which neither the files nor lintian's checks depend on, the
        # build takes half the time (the tests are this build's own, as nocheck says).
        jobs = max(2, (os.cpu_count() or 2) // 2)
        env = dict(os.environ, DEB_BUILD_OPTIONS=f"nocheck noopt parallel={jobs}")
        env.pop("CI", None)  # the package is built as a user builds it
        run("dpkg-buildpackage", "-us", "-uc", "-b", cwd=tree, env=env)
        arch = run("dpkg", "--print-architecture").strip()
        debs = sorted(n for n in os.listdir(scratch) if n.endswith(".deb"))
        check_equal(debs, [f"zalvor-dbgsym_{version(tree)}_{arch}.deb", f"zalvor_{version(tree)}_{arch}.deb"],
                    "the packages made")
        deb = os.path.join(scratch, debs[1])
        changes = os.path.join(scratch, f"zalvor_{version(tree)}_{arch}.changes")
        check_equal(lintian_findings(changes), [], "lintian's errors and warnings on the package")

        files = files_of(deb)
        check(not any(f.startswith("/usr/local") for f in files), f"files under /usr/local: {files}")
        for page in ("zalvor", "zalvor-db"):
            check(f"/usr/share/man/man1/{page}.1.gz" in files, f"the compressed manual page {page}.1.gz: {files}")
        check("/usr/share/zalvor/RODO_ZEV.DAT" in files, f"the sample list: {files}")
        check("/usr/share/doc/zalvor/copyright" in files, f"the copyright file: {files}")

        # CPack's package of the same sources holds the same files, and passes lintian too.
        cpack = os.path.join(scratch, "cpack")
        run("cpack", "-G", "DEB", "-B", cpack, "--config", os.path.join(BUILD, "CPackConfig.cmake"), cwd=BUILD)
        cpack_deb = os.path.join(cpack, f"zalvor_{version(tree)}_{arch}.deb")
        check_equal(files_of(cpack_deb), files, "CPack's files against debhelper's")
        check_equal(lintian_findings(cpack_deb), [], "lintian's errors and warnings on CPack's package")

        # The package's own test of the installed system, on the unpacked package.
        root = os.path.join(scratch, "root")
        run("dpkg", "-x", deb, root)
        out = run("sh", os.path.join(SOURCE, "debian", "tests", "installed"), env=dict(os.environ, ZALVOR_ROOT=root))
        check("work" in out, f"debian/tests/installed: {out!r}")
        check_equal(run(os.path.join(root, "usr/bin/zalvor"), "--version").split()[1], version(tree),
                    "the program's version against the package's")
    finally:
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(scratch, ignore_errors=True)


def version(tree):
    """The version of the newest entry of debian/changelog."""
    with open(os.path.join(tree, "debian", "changelog")) as f:
        return re.match(r"zalvor \(([^)]+)\)", f.readline()).group(1)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
