# cmake -P: copies the compilation database IN to OUT with every FROM path written as TO.
file(READ "${IN}" db)
string(REPLACE "${FROM}" "${TO}" db "${db}")
file(WRITE "${OUT}.tmp" "${db}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
