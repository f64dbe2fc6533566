// One layer whose alpha comes from a separate plane (its red channel).
void main()
{
    vec4 alphaPlane = texture(AlbedoTextureAlpha, voutTexCoord);
    if (alphaPlane.a * ParamColorAll.a <= 0.01) discard;
    vec4 colour = vec4(texture(AlbedoTexture, voutTexCoord).rgb, alphaPlane.r);
    fragColor = colour * ParamColorAll;
}
