# fish completion for kelvra-cli: the words come from kelvra-cli-words, which the bash
# and zsh completions share, installed in share/kelvra beside this file's share/.

set -l words_script (status dirname)/../../kelvra/kelvra-cli-words

function __kelvra_cli_complete --inherit-variable words_script
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    # "--port=/dev/ttyUSB0": the value is completed, and each word keeps the "--port=".
    set -l prefix (string match -r -- '^--[^=]+=' $current; or echo '')
    set -l offered (bash $words_script $tokens[1] $tokens[2..] $current)
    if test "$offered[1]" = @files
        __fish_complete_path (string replace -- $prefix '' $current) | string replace -r -- '^' $prefix
    else
        printf '%s\n' $prefix$offered
    end
end

complete -c kelvra-cli -f -k -a '(__kelvra_cli_complete)'
