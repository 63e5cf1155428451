/* uint32_t CallCdeclSkewed(const void* function, uint32_t skew,
 *                          const uint32_t arguments[3], int32_t* calleePopped)
 *
 * Calls a cdecl function with three argument words, its stack pointer at the
 * call 16-byte aligned less `skew` bytes, as a host built by another compiler
 * may call it: 32-bit Windows promises only 4-byte alignment.  Returns EAX and
 * stores how many bytes the callee removed from the stack (0 for cdecl, where
 * the caller removes the arguments). */
    .text
    .globl _CallCdeclSkewed
_CallCdeclSkewed:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 8(%ebp), %eax
    movl 16(%ebp), %esi
    andl $-16, %esp
    subl 12(%ebp), %esp
    subl $16, %esp
    movl (%esi), %ecx
    movl %ecx, (%esp)
    movl 4(%esi), %ecx
    movl %ecx, 4(%esp)
    movl 8(%esi), %ecx
    movl %ecx, 8(%esp)
    movl %esp, %edi
    call *%eax
    movl %esp, %ecx
    subl %edi, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
