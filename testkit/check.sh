# The shell tests' one way of checking, sourced by each:
#   check DESCRIPTION COMMAND [ARG...]   counts COMMAND's success, or names DESCRIPTION
#   checks_done                          prints the counts; fails if any check failed
passed=0
failed=0

check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAIL: $what" >&2
        failed=$((failed + 1))
    fi
}

checks_done() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
}
