/*
 * Dbx32CallThunk: calls one Dbx32.dll function so that the call is correct
 * whether the function is __stdcall (it pops its arguments on return) or
 * __cdecl (it leaves them on the stack for the caller), and reports which of
 * the two it was. 32-bit x86 only.
 *
 * C declaration (the thunk itself is __cdecl):
 *
 *   int32_t Dbx32CallThunk(const void* function, const uint32_t* arguments,
 *                          uint32_t count, int32_t* poppedBytes);
 *
 * It pushes count 32-bit arguments, arguments[0] last (so it is at the lowest
 * address, as both conventions expect), calls function, and returns its EAX.
 * *poppedBytes receives how far the function moved the stack pointer up on
 * return: 4 * count for __stdcall, 0 for __cdecl.
 *
 * How: the stack pointer from before the arguments is kept in ESI and the one
 * at the call in EDI. Both are callee-saved in either convention, so they
 * survive the call unchanged. After the call ESP - EDI is what the function
 * popped, and ESP is then simply set back to ESI, which drops whatever the
 * function left. The argument block is 16-byte aligned at the call, which
 * satisfies every compiler's assumption about the incoming stack.
 */
        .intel_syntax noprefix
        .text
        .globl  _Dbx32CallThunk
_Dbx32CallThunk:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        mov     esi, esp                /* the stack pointer to come back to */

        mov     ecx, [ebp + 16]         /* count */
        lea     eax, [ecx * 4]
        sub     esp, eax
        and     esp, -16                /* room for the arguments, aligned */
        mov     edx, [ebp + 12]         /* arguments */
        xor     ebx, ebx
1:      cmp     ebx, ecx                /* copy arguments[0 .. count-1] up from ESP */
        jae     2f
        mov     eax, [edx + ebx * 4]
        mov     [esp + ebx * 4], eax
        inc     ebx
        jmp     1b

2:      mov     edi, esp                /* the stack pointer at the call */
        call    dword ptr [ebp + 8]     /* result in EAX, which is kept to the end */

        mov     ecx, esp
        sub     ecx, edi                /* bytes the function popped */
        mov     edx, [ebp + 20]
        mov     [edx], ecx

        mov     esp, esi                /* drop what the function left */
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret
